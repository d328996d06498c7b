/*
 * Reads and writes the settings table with cached statements; get and getUtf8 run the same query
 * and differ only in returning decoded text or the raw stored bytes.
 */
#include "settings/settings_store.h"

#include "storage/database.h"

namespace tandril::core {

std::optional<QString> SettingsStore::get(const QString &key)
{
    Statement select = m_db.prepare("SELECT value FROM settings WHERE key = ?1");
    select.bind(1, key);
    if (!select.step())
        return std::nullopt;
    return select.text(0);
}

std::optional<QByteArray> SettingsStore::getUtf8(const QString &key)
{
    Statement select = m_db.prepare("SELECT value FROM settings WHERE key = ?1");
    select.bind(1, key);
    if (!select.step())
        return std::nullopt;
    return select.blob(0);
}

// One upsert statement: a new key is inserted, and an existing one has its value replaced.
void SettingsStore::set(const QString &key, const QString &value)
{
    m_db.prepare("INSERT INTO settings (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .bind(1, key)
        .bind(2, value)
        .run();
}

} // namespace tandril::core
