#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tandril::core {

// One prepared SQLite statement. Parameters are numbered from 1, columns from 0, as in SQLite itself. A statement
// taken from the database's cache is reset and unbound when the Statement handle goes out of scope.
class Statement
{
public:
    Statement(sqlite3 *db, sqlite3_stmt *stmt, bool owned);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *utf8);
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, const QByteArray &blob);
    Statement &bind(int index, const std::optional<QString> &value);
    Statement &bindNull(int index);

    // Advances to the next row: true while a row is available, false when done. Throws Failure on an error.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool isNull(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    std::int64_t integer(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    bool m_owned;
};

} // namespace tandril::core
