// What an operator sees: health, metrics, the request log, and the server's behaviour at the edges of HTTP.
#include "support/world.h"

#include <gtest/gtest.h>

namespace tandril::server::test {
namespace {

class Operations : public StoreTest
{};

TEST_P(Operations, HealthAndMetricsAnswer)
{
    TestServer server(GetParam());
    auto client = server.client();
    const auto health = client.get("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json().at("status"), "ok");
    client.get("/api/v1/teams"); // a 401

    const auto metrics = client.get("/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.header("Content-Type").find("text/plain"), std::string::npos);
    EXPECT_NE(metrics.body.find("tandril_http_requests_total{code=\"2xx\"} 1\n"), std::string::npos) << metrics.body;
    EXPECT_NE(metrics.body.find("tandril_http_requests_total{code=\"4xx\"} 1\n"), std::string::npos);
    EXPECT_NE(metrics.body.find("tandril_http_request_duration_seconds_count 2\n"), std::string::npos);
    EXPECT_NE(metrics.body.find("tandril_connections_open 1\n"), std::string::npos);
}

TEST_P(Operations, OneLogLinePerRequestAndNoSecretInAny)
{
    World w(GetParam());
    w.client.post("/api/v1/auth/login",
                  {{"email", "alice@example.com"}, {"password", "password-of-alice@example.com"}});
    w.client.post("/api/v1/auth/refresh", {{"refresh_token", w.alice.refreshToken}});
    w.client.post("/api/v1/auth/forgot-password", {{"email", "bob@example.com"}});
    const std::string code = w.server.lastResetCode("bob@example.com");
    w.client.post("/api/v1/auth/reset-password",
                  {{"email", "bob@example.com"}, {"code", code}, {"new_password", "fresh-password"}});
    w.client.send("GET", "/api/v1/teams?token=" + w.carol.accessToken, "", w.carol.accessToken);

    const auto lines = w.server.logLines();
    // World's set-up made 5 requests (3 sign-ups, a team, a join); 5 more here.
    EXPECT_EQ(lines.size(), 10u);
    for (const std::string &line : lines) {
        for (const std::string &secret : {w.alice.password,
                                          w.alice.accessToken,
                                          w.alice.refreshToken,
                                          w.carol.accessToken,
                                          code,
                                          std::string("fresh-password")}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
    EXPECT_EQ(lines.back().rfind("GET /api/v1/teams 200 ", 0), 0u) << lines.back();
}

TEST_P(Operations, UnknownPathsAndMethodsGetJsonRefusals)
{
    TestServer server(GetParam());
    auto client = server.client();
    const auto missing = client.get("/nope");
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.json().contains("message"));
    const auto wrongMethod = client.send("GET", "/api/v1/auth/login");
    EXPECT_EQ(wrongMethod.status, 405);
    EXPECT_TRUE(wrongMethod.json().contains("message"));
}

TANDRIL_ON_BOTH_STORES(Operations);

} // namespace
} // namespace tandril::server::test
