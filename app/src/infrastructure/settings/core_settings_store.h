#pragma once

#include "bridge/core_api_source.h"
#include "infrastructure/settings/settings_store.h"

namespace tandril {

// The settings store kept by the core, read and written with getSetting / setSetting. The core's error text is
// raised as tandril::Failure.
class CoreSettingsStore : public SettingsStore
{
public:
    explicit CoreSettingsStore(bridge::CoreApiSource api = bridge::initialisedCoreApi);

    std::optional<QString> get(const QString &key) override;
    void set(const QString &key, const QString &value) override;

private:
    bridge::CoreApiSource m_api;
};

} // namespace tandril
