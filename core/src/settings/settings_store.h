#pragma once

#include <QString>

#include <optional>

namespace tandril::core {

class Database;

// Text values under text keys, kept in the settings table. A key never written reads as none; writing replaces
// the value, and the empty text is stored as written.
class SettingsStore
{
public:
    explicit SettingsStore(Database &db) : m_db(db) {}

    std::optional<QString> get(const QString &key);
    // The value as stored, in UTF-8.
    std::optional<QByteArray> getUtf8(const QString &key);
    void set(const QString &key, const QString &value);

private:
    Database &m_db;
};

} // namespace tandril::core
