/*
 * Implements Database on PostgreSQL through libpq. Each PostgresConnection is one Sql that
 * prepares every distinct statement once and converts parameters and results to and from text.
 * PostgresDatabase keeps a fixed pool of these connections. transaction() wraps work in BEGIN and
 * COMMIT and rolls back on any exception, while read() runs it bare. The constructor brings the
 * schema up to date before the database can be used.
 */
#include "store/postgres_database.h"

#include "store/connection_pool.h"
#include "store/migrations.h"

#include <libpq-fe.h>

#include <unordered_map>

namespace tandril::server {
namespace {

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// "?" placeholders become "$1", "$2", ...; the server's SQL has no "?" inside literals.
std::string numberPlaceholders(const std::string &sql)
{
    // Example: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
    std::string out;
    out.reserve(sql.size() + 8);
    int n = 0;
    for (const char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

class PostgresConnection : public Sql
{
public:
    explicit PostgresConnection(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
    {
        // A failed connection is freed before throwing, because the destructor does not run for a
        // constructor that throws.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            const std::string message = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            throw DatabaseError("cannot connect to PostgreSQL: " + message);
        }
        // Server messages below WARNING are not sent to this client.
        script("SET client_min_messages TO WARNING");
    }

    ~PostgresConnection() override { PQfinish(m_conn); }

    PostgresConnection(const PostgresConnection &) = delete;
    PostgresConnection &operator=(const PostgresConnection &) = delete;

    // PQexec accepts several statements separated by semicolons, which migration scripts need;
    // run() prepares its statement and so takes only one.
    void script(const std::string &sql)
    {
        ResultPtr result(PQexec(m_conn, sql.c_str()), &PQclear);
        check(result.get());
    }

    SqlResult run(const std::string &sql, const std::vector<SqlValue> &params) override
    {
        reconnectIfBroken();
        const std::string &name = prepared(sql);
        // texts is sized before any pointer into it is taken, so no reallocation can move the
        // strings that values points at.
        std::vector<std::string> texts(params.size());
        // A null pointer sends SQL NULL, which is what a monostate parameter leaves; string
        // parameters point into params for the duration of the call.
        std::vector<const char *> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto *number = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto *text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        // Parameters and results all use text format, so every column arrives as text, integers
        // included.
        ResultPtr result(
            PQexecPrepared(m_conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0),
            &PQclear);
        check(result.get());

        SqlResult out;
        const int rows = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        out.rows.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            std::vector<std::optional<std::string>> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result.get(), r, c))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                                 static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
            }
            out.rows.emplace_back(std::move(row));
        }
        const char *affected = PQcmdTuples(result.get());
        // PQcmdTuples gives an empty string for commands without a row count, such as SELECT, so
        // affected stays 0.
        out.affected = (affected && *affected) ? std::stoll(affected) : 0;
        return out;
    }

private:
    // A restarted database server leaves this connection broken; the next statement reconnects (prepared
    // statements die with the old connection).
    void reconnectIfBroken()
    {
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        PQreset(m_conn);
        // Prepared statements do not survive the reset, so the cache is cleared and statement
        // names start again at s0.
        m_statements.clear();
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DatabaseError(std::string("PostgreSQL connection lost: ") + PQerrorMessage(m_conn));
    }

    const std::string &prepared(const std::string &sql)
    {
        if (auto it = m_statements.find(sql); it != m_statements.end())
            return it->second;
        // Names s0, s1, ... follow the cache size; a failed prepare throws before emplace, so
        // nothing is cached for it.
        std::string name = "s" + std::to_string(m_statements.size());
        ResultPtr result(PQprepare(m_conn, name.c_str(), numberPlaceholders(sql).c_str(), 0, nullptr), &PQclear);
        check(result.get());
        return m_statements.emplace(sql, std::move(name)).first->second;
    }

    void check(PGresult *result)
    {
        const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn);
        // SQLSTATE class 23 is integrity constraint violation, for example 23505 for a duplicate
        // unique key.
        if (state && std::string_view(state).substr(0, 2) == "23")
            throw ConstraintViolation(message);
        throw DatabaseError(message);
    }

    PGconn *m_conn;
    std::unordered_map<std::string, std::string> m_statements;
};

class PostgresDatabase : public Database
{
public:
    PostgresDatabase(const std::string &conninfo, int connections) : m_pool(open(conninfo, connections)) { migrate(); }

    void transaction(const std::function<void(Sql &)> &work) override
    {
        m_pool.with([&](PostgresConnection &connection) { inTransaction(connection, [&] { work(connection); }); });
    }

    void read(const std::function<void(Sql &)> &work) override
    {
        m_pool.with([&](PostgresConnection &connection) { work(connection); });
    }

    std::string dialect() const override { return "postgresql"; }

private:
    template <typename Work>
    static void inTransaction(PostgresConnection &connection, Work &&work)
    {
        connection.script("BEGIN");
        try {
            work();
            connection.script("COMMIT");
        } catch (...) {
            connection.script("ROLLBACK");
            throw;
        }
    }

    static std::vector<std::unique_ptr<PostgresConnection>> open(const std::string &conninfo, int count)
    {
        std::vector<std::unique_ptr<PostgresConnection>> connections;
        // At least one connection is always opened: a count of 0 or less still gives one, which
        // the pool requires.
        for (int i = 0; i < std::max(1, count); ++i)
            connections.push_back(std::make_unique<PostgresConnection>(conninfo));
        return connections;
    }

    void migrate()
    {
        m_pool.with([](PostgresConnection &connection) {
            inTransaction(connection, [&] {
                // Several instances may start at once: one migrates, the others wait for it here.
                connection.script("SELECT pg_advisory_xact_lock(7316482)");
                connection.script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
                // Each step runs once: a version already found in schema_migrations is skipped, so
                // with 1 recorded only step 2 runs. All steps share one transaction, so a failing
                // step also rolls back the steps applied before it in this run.
                for (const Migration &step : postgresMigrations()) {
                    const auto done =
                        connection.run("SELECT 1 FROM schema_migrations WHERE version = ?", {step.version});
                    if (!done.rows.empty())
                        continue;
                    connection.script(step.script);
                    connection.run("INSERT INTO schema_migrations (version) VALUES (?)", {step.version});
                }
            });
        });
    }

    ConnectionPool<PostgresConnection> m_pool;
};

} // namespace

std::unique_ptr<Database> openPostgresDatabase(const std::string &conninfo, int connections)
{
    return std::make_unique<PostgresDatabase>(conninfo, connections);
}

} // namespace tandril::server
