/*
 * Opens a SQLite-backed Database whose connections are all made up front and lent out through a
 * ConnectionPool. Each SqliteConnection keeps its prepared statements, keyed by SQL text, and
 * turns a statement with its parameters into an SqlResult of text columns. It throws
 * ConstraintViolation for constraint failures and DatabaseError for everything else.
 * SqliteDatabase wraps work in BEGIN IMMEDIATE and COMMIT, or runs it with no transaction for
 * reads, and at construction applies each migration not yet recorded in schema_migrations.
 * openSqliteDatabase sets SQLite's process-wide options once, then opens the database and rewords
 * a "locked" failure in exclusive mode.
 */
#include "store/sqlite_database.h"

#include "store/connection_pool.h"
#include "store/migrations.h"

#include <sqlite3.h>

#include <mutex>
#include <string_view>
#include <unordered_map>

namespace tandril::server {
namespace {

class SqliteConnection : public Sql
{
public:
    SqliteConnection(const std::string &path, bool exclusive)
    {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        // "unix-excl" holds one lock on the file for the whole process and keeps the log's index in memory, so a
        // transaction takes no file locks of its own.
        const char *vfs = exclusive ? "unix-excl" : nullptr;
        // On failure sqlite3_open_v2 can still hand back a handle that carries the error message,
        // and that handle must be closed; a null handle means SQLite could not allocate one at
        // all.
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, vfs) != SQLITE_OK) {
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw DatabaseError("cannot open " + path + ": " + message);
        }
        // With extended codes on, a failing rc carries detail above its low byte; fail() masks
        // that byte to recover the primary code.
        sqlite3_extended_result_codes(m_db, 1);
        // A statement that meets a lock held by another connection or process retries for up to 10
        // seconds before failing with SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 10000);
        // These settings belong to the connection, not the file, so every pooled connection has to
        // run them. foreign_keys in particular is off by default on each new connection.
        script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }

    // Cached statements are finalized before the close, because sqlite3_close refuses to close a
    // connection that still has unfinalized statements.
    ~SqliteConnection() override
    {
        for (auto &[sql, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    void script(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw DatabaseError(message);
        }
    }

    // params[0] binds to ?1, params[1] to ?2, and so on. Every column comes back as text, or as an
    // empty optional for NULL, so SqlRow does any number parsing itself. affected is
    // sqlite3_changes, the row count of the last completed write on this connection.
    SqlResult run(const std::string &sql, const std::vector<SqlValue> &params) override
    {
        sqlite3_stmt *statement = prepared(sql);
        // The guard runs on every exit, including a throw from bind or fail. The cached statement
        // therefore always returns to the map rewound and with no bindings left over for its next
        // caller.
        struct Reset
        {
            sqlite3_stmt *s;
            ~Reset()
            {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{statement};

        for (std::size_t i = 0; i < params.size(); ++i)
            bind(statement, static_cast<int>(i + 1), params[i]);

        SqlResult result;
        const int columns = sqlite3_column_count(statement);
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail(rc);
            std::vector<std::optional<std::string>> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // The type is checked first because NULL and empty text must stay distinct. Other
                // types are converted to text by SQLite, so an integer 42 arrives as "42".
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    const auto *text = sqlite3_column_text(statement, c);
                    // The byte count is read after sqlite3_column_text so it measures the
                    // converted text. Building the string from the count keeps any embedded zero
                    // bytes.
                    const int size = sqlite3_column_bytes(statement, c);
                    row.emplace_back(std::string(reinterpret_cast<const char *>(text), static_cast<std::size_t>(size)));
                }
            }
            result.rows.emplace_back(std::move(row));
        }
        result.affected = sqlite3_changes(m_db);
        return result;
    }

private:
    // The cache key is the exact SQL string and entries leave only when the connection is
    // destroyed. Callers therefore pass values as parameters, never spliced into the text, so the
    // map stays bounded.
    sqlite3_stmt *prepared(const std::string &sql)
    {
        if (auto it = m_statements.find(sql); it != m_statements.end())
            return it->second;
        sqlite3_stmt *statement = nullptr;
        // A statement that fails to prepare is not cached, so the next call with the same text
        // tries again.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
            throw DatabaseError(std::string(sqlite3_errmsg(m_db)) + " in: " + sql);
        m_statements.emplace(sql, statement);
        return statement;
    }

    void bind(sqlite3_stmt *statement, int index, const SqlValue &value)
    {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(value))
            rc = sqlite3_bind_null(statement, index);
        else if (const auto *number = std::get_if<std::int64_t>(&value))
            rc = sqlite3_bind_int64(statement, index, *number);
        else {
            const auto &text = std::get<std::string>(value);
            // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the binding does not
            // depend on the caller's string.
            rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }

    // Masking keeps the primary code. For example, SQLITE_CONSTRAINT_UNIQUE (2067) & 0xFF is 19,
    // SQLITE_CONSTRAINT, so unique, foreign-key and other constraint failures all become
    // ConstraintViolation, which TeamService catches to retry or report a duplicate.
    [[noreturn]] void fail(int rc)
    {
        const std::string message = sqlite3_errmsg(m_db);
        if ((rc & 0xFF) == SQLITE_CONSTRAINT)
            throw ConstraintViolation(message);
        throw DatabaseError(message);
    }

    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
};

class SqliteDatabase : public Database
{
public:
    // Migrations run before the constructor returns, so no caller receives a database with an
    // older schema; a failing step throws out of the constructor.
    SqliteDatabase(const std::string &path, int connections, bool exclusive)
        : m_pool(open(path, connections, exclusive))
    {
        migrate();
    }

    // Any exception from work, including an HttpError that refuses a request, rolls the
    // transaction back before propagating. A failing COMMIT also lands in the catch.
    void transaction(const std::function<void(Sql &)> &work) override
    {
        m_pool.with([&](SqliteConnection &connection) {
            // IMMEDIATE takes the write lock up front, so two writers never deadlock upgrading a read lock.
            connection.script("BEGIN IMMEDIATE");
            try {
                work(connection);
                connection.script("COMMIT");
            } catch (...) {
                connection.script("ROLLBACK");
                throw;
            }
        });
    }

    // No transaction is opened here, so each statement in work runs in autocommit. Two queries in
    // one read may see different committed states.
    void read(const std::function<void(Sql &)> &work) override
    {
        m_pool.with([&](SqliteConnection &connection) { work(connection); });
    }

    std::string dialect() const override { return "sqlite"; }

private:
    // A count below 1 still yields one connection, so 0 gives 1. If any open throws, the
    // connections already made are destroyed along with the vector.
    static std::vector<std::unique_ptr<SqliteConnection>> open(const std::string &path, int count, bool exclusive)
    {
        std::vector<std::unique_ptr<SqliteConnection>> connections;
        for (int i = 0; i < std::max(1, count); ++i)
            connections.push_back(std::make_unique<SqliteConnection>(path, exclusive));
        return connections;
    }

    // Each version is checked and applied inside its own IMMEDIATE transaction. Two processes
    // starting on the same file therefore cannot both apply it, and a failing script rolls back
    // without its version being recorded, so it is retried on the next start.
    void migrate()
    {
        m_pool.with([](SqliteConnection &connection) {
            connection.script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        });
        for (const Migration &step : sqliteMigrations()) {
            m_pool.with([&](SqliteConnection &connection) {
                connection.script("BEGIN IMMEDIATE");
                try {
                    const auto done =
                        connection.run("SELECT 1 FROM schema_migrations WHERE version = ?", {step.version});
                    if (done.rows.empty()) {
                        connection.script(step.script);
                        connection.run("INSERT INTO schema_migrations (version) VALUES (?)", {step.version});
                    }
                    connection.script("COMMIT");
                } catch (...) {
                    connection.script("ROLLBACK");
                    throw;
                }
            });
        }
    }

    ConnectionPool<SqliteConnection> m_pool;
};

} // namespace

std::unique_ptr<Database> openSqliteDatabase(const std::string &path, int connections, bool exclusive)
{
    // SQLite counts the memory it holds behind one lock for the whole process, which every statement takes many
    // times: with threads querying at once that lock became the server's busiest. Nothing reads the counts. And
    // as a connection is only ever used by one thread at a time (the pool sees to it), the locks SQLite would
    // take around each use of a connection or statement are not needed either. Both can be set only before
    // SQLite's first use in the process; later they stay as they are, which is merely slower.
    static std::once_flag configured;
    std::call_once(configured, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    });
    // Only errors in exclusive mode whose text contains "locked" are reworded, and the original
    // message is kept at the end. Every other error is rethrown unchanged.
    try {
        return std::make_unique<SqliteDatabase>(path, connections, exclusive);
    } catch (const DatabaseError &error) {
        if (exclusive && std::string_view(error.what()).find("locked") != std::string_view::npos)
            throw DatabaseError(path +
                                " is open in another program (or server); with database_exclusive = 1 the "
                                "server must be the only one to open it: " +
                                error.what());
        throw;
    }
}

} // namespace tandril::server
