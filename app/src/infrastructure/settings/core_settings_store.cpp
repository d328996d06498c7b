/*
 * Forwards each settings read and write to the core, calling the API source afresh for every
 * operation instead of holding a handle.
 */
#include "infrastructure/settings/core_settings_store.h"

#include "bridge/core_api.h"

namespace tandril {

CoreSettingsStore::CoreSettingsStore(bridge::CoreApiSource api) : m_api(std::move(api)) {}

std::optional<QString> CoreSettingsStore::get(const QString &key)
{
    return m_api().getSetting({.key = key});
}

void CoreSettingsStore::set(const QString &key, const QString &value)
{
    m_api().setSetting({.key = key, .value = value});
}

} // namespace tandril
