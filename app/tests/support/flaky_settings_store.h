#pragma once

#include "infrastructure/settings/in_memory_settings_store.h"

#include <tandril/failure.h>

#include <QSet>

namespace tandril::testing {

// An in-memory settings store that can be told to fail reads, or writes of chosen keys, as a core in trouble would.
class FlakySettingsStore : public InMemorySettingsStore
{
public:
    std::optional<QString> get(const QString &key) override
    {
        if (failReads)
            throw Failure(QStringLiteral("settings unavailable"));
        return InMemorySettingsStore::get(key);
    }

    void set(const QString &key, const QString &value) override
    {
        if (failingWrites.contains(key))
            throw Failure(QStringLiteral("settings unavailable"));
        InMemorySettingsStore::set(key, value);
    }

    bool failReads = false;
    QSet<QString> failingWrites;
};

} // namespace tandril::testing
