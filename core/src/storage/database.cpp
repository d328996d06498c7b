/*
 * Owns the SQLite connection, a cache of prepared statements keyed by SQL text, and a transaction
 * depth counter. open readies the file, opens it, sets WAL and migrates; TransactionScope lets
 * only the outermost scope issue BEGIN, COMMIT or ROLLBACK.
 */
#include "storage/database.h"

#include "storage/database_file.h"
#include "storage/migrations.h"
#include "storage/sqlite_error.h"

#include "tandril/failure.h"

#include <sqlite3.h>

namespace tandril::core {

Database::Database(QString path) : m_path(std::move(path)) {}

std::unique_ptr<Database> Database::open(const QString &path, int targetVersion)
{
    prepareDatabaseFile(path);
    std::unique_ptr<Database> db(new Database(path));
    const QByteArray file = path.toUtf8();
    // Without SQLITE_OPEN_CREATE SQLite will not create the file, so prepareDatabaseFile must come
    // first; NOMUTEX leaves locking to the owner.
    const int rc = sqlite3_open_v2(file.constData(), &db->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(db->m_db, rc);
    sqlite3_extended_result_codes(db->m_db, 1);
    check(db->m_db, sqlite3_busy_timeout(db->m_db, 5000));

    {
        Statement journal = db->prepare("PRAGMA journal_mode=WAL");
        if (!journal.step() || journal.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            throw Failure(QStringLiteral("Database error: could not switch %1 to WAL").arg(path));
    }
    db->exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    migrate(*db, targetVersion < 0 ? latestSchemaVersion() : targetVersion);
    return db;
}

Database::~Database()
{
    // Statements are finalised before the close, which SQLite refuses while any remain.
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

Statement Database::prepare(std::string_view sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        sqlite3_stmt *stmt = nullptr;
        check(m_db, sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
        // The key views the caller's text, which must therefore outlive the cache.
        found = m_statements.emplace(sql, stmt).first;
    }
    return Statement(m_db, found->second, false);
}

void Database::exec(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw Failure(QStringLiteral("Database error: ") + text);
    }
}

int Database::userVersion()
{
    Statement version = prepare("PRAGMA user_version");
    version.step();
    return int(version.integer(0));
}

std::int64_t Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

Database::TransactionScope::TransactionScope(Database &db) : m_db(db), m_outermost(db.m_transactionDepth == 0)
{
    // IMMEDIATE takes the write lock up front, so a write later in the transaction does not fail
    // to upgrade its lock.
    if (m_outermost)
        m_db.exec("BEGIN IMMEDIATE");
    ++m_db.m_transactionDepth;
}

void Database::TransactionScope::commit()
{
    if (m_outermost)
        m_db.exec("COMMIT");
    m_done = true;
}

Database::TransactionScope::~TransactionScope()
{
    --m_db.m_transactionDepth;
    // An inner scope that throws leaves the rollback to the outermost scope as the exception
    // passes through it.
    if (m_outermost && !m_done)
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace tandril::core
