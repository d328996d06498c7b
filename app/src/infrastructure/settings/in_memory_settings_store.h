#pragma once

#include "infrastructure/settings/settings_store.h"

#include <QHash>

namespace tandril {

// A settings store kept in memory, for tests and for running without a core.
class InMemorySettingsStore : public SettingsStore
{
public:
    std::optional<QString> get(const QString &key) override
    {
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }
    void set(const QString &key, const QString &value) override { m_values.insert(key, value); }

    const QHash<QString, QString> &values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

} // namespace tandril
