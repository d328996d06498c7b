#pragma once

#include "storage/statement.h"

#include <QString>

#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace tandril::core {

// The core's one SQLite connection. Not thread-safe by itself: its owner serialises access.
class Database
{
public:
    // Opens or creates the database file: parent folders and an owner-only file are created as needed, the
    // journal is WAL with synchronous=FULL, and the schema is brought to the latest version. With targetVersion
    // the schema stops at that version (tests build old databases this way).
    static std::unique_ptr<Database> open(const QString &path, int targetVersion = -1);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &path() const { return m_path; }

    // A prepared statement from the cache; sql must be a string literal (the cache keys on its text).
    Statement prepare(std::string_view sql);
    // Runs one or more statements without parameters.
    void exec(const char *sql);

    // Runs body inside one transaction: committed when it returns, rolled back when it throws. Nested calls join
    // the outer transaction.
    template <typename Body>
    decltype(auto) transaction(Body &&body)
    {
        TransactionScope scope(*this);
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            scope.commit();
        } else {
            decltype(auto) result = body();
            scope.commit();
            return result;
        }
    }

    int userVersion();
    std::int64_t lastInsertRowId() const;
    int changes() const;

private:
    explicit Database(QString path);

    class TransactionScope
    {
    public:
        explicit TransactionScope(Database &db);
        ~TransactionScope();
        void commit();

    private:
        Database &m_db;
        bool m_outermost;
        bool m_done = false;
    };

    QString m_path;
    sqlite3 *m_db = nullptr;
    int m_transactionDepth = 0;
    std::unordered_map<std::string_view, sqlite3_stmt *> m_statements;
};

} // namespace tandril::core
