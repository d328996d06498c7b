/*
 * Builds a throwaway server instance for one test. It gets a fresh temporary directory, a
 * configuration tuned for speed and for many loopback requests, and, for PostgreSQL, its own
 * schema. The server starts with the test's manual clock and a log callback that collects lines
 * under a mutex. A second database handle opened on the same store lets tests inspect rows behind
 * the API. Teardown stops the server first, then closes that handle, drops the schema and removes
 * the directory. Helpers read the mail outbox, extract reset codes, dump tables as text and
 * register accounts.
 */
#include "support/test_server.h"

#include "accounts/secrets.h"
#include "config/data_dir.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace tandril::server::test {
namespace {

namespace fs = std::filesystem;

void adminCommand(const std::string &sql)
{
    // Each command opens and finishes its own connection, so nothing is held between tests.
    PGconn *conn = PQconnectdb(testPostgresConninfo().c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("PostgreSQL: " + message);
    }
    // Notices below WARNING are suppressed. Only PGRES_COMMAND_OK counts as success, and the
    // connection is finished before any throw.
    PGresult *result = PQexec(conn, ("SET client_min_messages TO WARNING; " + sql).c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error("PostgreSQL: " + message);
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string testPostgresConninfo()
{
    const char *file = std::getenv("TANDRIL_TEST_PG_FILE");
    if (!file)
        return {};
    std::string conninfo = readFile(file);
    // Trailing newlines and spaces are trimmed, e.g. "host=/tmp port=5433\n" becomes "host=/tmp
    // port=5433", so the options appended in the constructor follow cleanly.
    while (!conninfo.empty() && (conninfo.back() == '\n' || conninfo.back() == ' '))
        conninfo.pop_back();
    return conninfo;
}

TestServer::TestServer(const std::string &store, const std::function<void(Config &)> &adjust) : m_clock(1'800'000'000)
{
    secrets::initialise();
    m_dir = fs::temp_directory_path() / ("tandril-test-" + secrets::newId());
    m_config.dataDir = (m_dir / "data").string();
    // Port 0 lets the operating system pick a free port, so tests running side by side do not
    // collide.
    m_config.listen = "127.0.0.1:0";
    m_config.passwordHashCost = "minimum";
    m_config.threads = 2;
    m_config.databaseConnections = 2;
    m_config.shutdownGrace = 5;
    m_config.loginLimitPerAddress = 1000; // every test request comes from 127.0.0.1
    m_config.resetLimitPerAddress = 1000;
    if (store == "postgresql") {
        m_schema = "test_" + secrets::newId().substr(0, 8);
        adminCommand("CREATE SCHEMA " + m_schema);
        // The search_path option places every table the server creates inside this test's own
        // schema.
        m_config.databaseUrl = testPostgresConninfo() + " options='-csearch_path=" + m_schema + "'";
    }
    // adjust runs after every default and the database URL are set, so it can override any of
    // them. It runs before the data directory is prepared and the server starts.
    if (adjust)
        adjust(m_config);
    prepareDataDir(m_config);

    m_app = std::make_unique<ServerApp>(m_config, m_clock, [this](const std::string &line) {
        std::lock_guard lock(m_logMutex);
        m_log.push_back(line);
    });
    m_baseUrl = "https://" + m_app->start();
    // In the server's own process, so it opens the file as the server does.
    m_inspect = openDatabase(m_config.databaseUrl, DatabaseOptions{1, m_config.databaseExclusive != 0});
}

TestServer::~TestServer()
{
    // The server goes first so it no longer uses the schema or files when they are dropped and
    // removed.
    m_app.reset();
    m_inspect.reset();
    if (!m_schema.empty()) {
        try {
            adminCommand("DROP SCHEMA " + m_schema + " CASCADE");
        } catch (const std::exception &) {
            // A leftover schema dies with the throwaway cluster.
        }
    }
    std::error_code ignored;
    // Errors are discarded so cleanup never throws from the destructor.
    fs::remove_all(m_dir, ignored);
}

std::vector<std::string> TestServer::logLines() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

std::string TestServer::outbox() const
{
    return readFile(m_config.mailOutbox);
}

std::string TestServer::lastResetCode(const std::string &email) const
{
    const std::string mail = outbox();
    const std::regex pattern("To: " + email + "\\n[\\s\\S]*?reset code is ([0-9]{6})");
    std::string code;
    // Every match is visited and the last one wins. With two mails to alice carrying 123456 and
    // then 654321, the result is 654321; with none, it is empty.
    for (auto it = std::sregex_iterator(mail.begin(), mail.end(), pattern); it != std::sregex_iterator(); ++it)
        code = (*it)[1].str();
    return code;
}

std::string TestServer::snapshot()
{
    static const char *tables[] = {
        "users", "sessions", "refresh_tokens", "devices", "password_resets", "teams", "team_members"};
    std::string all;
    m_inspect->read([&](Sql &sql) {
        for (const char *table : tables) {
            all += std::string("# ") + table + "\n";
            // Ordering by the first two columns makes the text independent of storage order, so
            // equal data gives equal snapshots.
            const auto rows = sql.run(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
            for (const SqlRow &row : rows.rows) {
                for (std::size_t i = 0; i < row.size(); ++i)
                    all += row.optionalText(i).value_or("NULL") + "|";
                all += "\n";
            }
        }
    });
    return all;
}

Account registerAccount(HttpsClient &client, const std::string &email, const std::string &deviceId)
{
    // The password is always "password-of-" followed by the email, which tests rely on to sign in
    // again.
    Account account{email, "password-of-" + email, {}, {}, {}};
    nlohmann::json body = {{"email", email}, {"password", account.password}};
    if (!deviceId.empty())
        body["device_id"] = deviceId;
    const HttpAnswer answer = client.post("/api/v1/auth/register", body);
    if (answer.status != 201)
        throw std::runtime_error("register " + email + ": " + std::to_string(answer.status) + " " + answer.body);
    const auto json = answer.json();
    account.accessToken = json.at("access_token");
    account.refreshToken = json.at("refresh_token");
    account.userId = json.at("user_id");
    return account;
}

} // namespace tandril::server::test
