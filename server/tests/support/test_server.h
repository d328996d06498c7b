#pragma once

#include "accounts/clock.h"
#include "app/server_app.h"
#include "config/config.h"
#include "store/database.h"
#include "support/https_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tandril::server::test {

// A fresh server on 127.0.0.1 with its own store: a new SQLite file, or a new schema in the test PostgreSQL
// cluster. Time is a ManualClock the test moves.
class TestServer
{
public:
    // store: "sqlite" or "postgresql". adjust may change the configuration before the server starts.
    explicit TestServer(const std::string &store, const std::function<void(Config &)> &adjust = {});
    ~TestServer();

    HttpsClient client() const { return HttpsClient(m_baseUrl); }
    const std::string &baseUrl() const { return m_baseUrl; }
    ManualClock &clock() { return m_clock; }
    Database &db() { return *m_inspect; } // the same store, for looking behind the API
    const Config &config() const { return m_config; }
    ServerApp &app() { return *m_app; }
    std::vector<std::string> logLines() const;
    std::string outbox() const; // the mail outbox file's content
    std::string lastResetCode(const std::string &email) const;

    // Every row of every table, as text: equal snapshots mean the request changed nothing.
    std::string snapshot();

private:
    std::filesystem::path m_dir;
    std::string m_schema;
    ManualClock m_clock;
    Config m_config;
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
    std::unique_ptr<ServerApp> m_app;
    std::unique_ptr<Database> m_inspect;
    std::string m_baseUrl;
};

// The connection string of the test PostgreSQL cluster, or "" when the tests run without one.
std::string testPostgresConninfo();

// Runs a test body once per store; PostgreSQL is skipped only when no cluster was started for the run.
class StoreTest : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (GetParam() == "postgresql" && testPostgresConninfo().empty())
            GTEST_SKIP() << "no PostgreSQL cluster (TANDRIL_TEST_PG_FILE unset)";
    }
};

#define TANDRIL_ON_BOTH_STORES(Suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(                                                                                          \
        Stores, Suite, testing::Values("sqlite", "postgresql"), [](const auto &store) { return store.param; })

// A signed-in account made through the API.
struct Account
{
    std::string email;
    std::string password;
    std::string accessToken;
    std::string refreshToken;
    std::string userId;
};

Account registerAccount(HttpsClient &client, const std::string &email, const std::string &deviceId = {});

} // namespace tandril::server::test
