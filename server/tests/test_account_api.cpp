// Account, session and device endpoints against both stores: a table of each endpoint's answers, then the flows
// whose steps depend on each other (rotation, sign-out, password change, account deletion).
#include "support/world.h"

#include "tandril/base64url.h"

#include <gtest/gtest.h>

namespace tandril::server::test {
namespace {

// One row of the endpoint table. The request goes out with the named caller's token, must get the
// listed status, and the optional checks then run on the same World.
struct AccountCase
{
    const char *name;
    const char *caller; // whose access token goes along: "alice", "bob", "carol" or ""
    const char *method;
    const char *path;
    std::string body;
    long status;
    // Optional. When set, it receives the parsed answer body after the status check.
    std::function<void(World &, const nlohmann::json &)> then = {};
};

// Takes the middle of a JWT, the text between its first two dots, and base64url-decodes it into
// the claims object.
nlohmann::json claimsOf(const std::string &token)
{
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    const auto payload = base64url::decode(token.substr(first + 1, second - first - 1));
    // A payload that fails to decode gives null. Invalid JSON gives nlohmann's discarded value,
    // because parse is called without exceptions.
    return payload ? nlohmann::json::parse(*payload, nullptr, false) : nlohmann::json();
}

void expectTokens(const nlohmann::json &body)
{
    for (const char *member : {"access_token", "refresh_token", "user_id"}) {
        // ASSERT ends this helper before a missing or non-string member is read.
        ASSERT_TRUE(body.contains(member) && body[member].is_string()) << member;
        EXPECT_FALSE(body[member].get<std::string>().empty()) << member;
    }
}

long loginStatus(World &w, const std::string &email, const std::string &password)
{
    return w.client.post("/api/v1/auth/login", {{"email", email}, {"password", password}}).status;
}

// Follows registerAccount's rule of "password-of-" followed by the email.
const std::string kAlicePassword = "password-of-alice@example.com";

const AccountCase kAccountCases[] = {
    {"register",
     "",
     "POST",
     "/api/v1/auth/register",
     R"({"email":"dave@example.com","password":"12345678"})",
     201,
     [](World &w, const nlohmann::json &body) {
         expectTokens(body);
         const auto claims = claimsOf(body.at("access_token"));
         EXPECT_EQ(claims.at("sub"), body.at("user_id"));
         // An access token expires 900 seconds after the manual clock's current time.
         EXPECT_EQ(claims.at("exp"), w.server.clock().now() + 900);
         // A registration without device_id puts no did claim in the token.
         EXPECT_FALSE(claims.contains("did"));
     }},
    {"register_with_device_and_spaces_only_password",
     "",
     "POST",
     "/api/v1/auth/register",
     R"({"email":" Dave@Example.COM ","password":"        ","device_id":"dev-1"})",
     201,
     [](World &w, const nlohmann::json &body) {
         EXPECT_EQ(claimsOf(body.at("access_token")).at("did"), "dev-1");
         // The address is stored trimmed and lower-cased. Eight spaces meet the minimum length
         // that the seven-character password in register_short_password misses.
         EXPECT_EQ(loginStatus(w, "dave@example.com", "        "), 200);
     }},
    {"register_taken_email_in_other_case",
     "",
     "POST",
     "/api/v1/auth/register",
     R"({"email":"ALICE@example.com","password":"12345678"})",
     409},
    {"register_short_password",
     "",
     "POST",
     "/api/v1/auth/register",
     R"({"email":"d@example.com","password":"1234567"})",
     400},
    {"register_invalid_email",
     "",
     "POST",
     "/api/v1/auth/register",
     R"({"email":"no-at-sign","password":"12345678"})",
     400},
    {"login",
     "",
     "POST",
     "/api/v1/auth/login",
     R"({"email":"alice@example.com","password":"password-of-alice@example.com","device_id":"laptop"})",
     200,
     [](World &w, const nlohmann::json &body) {
         expectTokens(body);
         EXPECT_EQ(body.at("user_id"), w.alice.userId);
         EXPECT_EQ(claimsOf(body.at("access_token")).at("did"), "laptop");
     }},
    {"login_wrong_password",
     "",
     "POST",
     "/api/v1/auth/login",
     R"({"email":"alice@example.com","password":"wrong-pass"})",
     401},
    {"login_unknown_email",
     "",
     "POST",
     "/api/v1/auth/login",
     R"({"email":"nobody@example.com","password":"whatever1"})",
     401},
    {"refresh_garbage", "", "POST", "/api/v1/auth/refresh", R"({"refresh_token":"not-a-token"})", 401},
    {"refresh_empty", "", "POST", "/api/v1/auth/refresh", R"({"refresh_token":""})", 401},
    {"logout",
     "alice",
     "POST",
     "/api/v1/auth/logout",
     "",
     204,
     [](World &w, const nlohmann::json &) {
         // Logout ends only the caller's session: her access and refresh tokens are refused, while
         // bob's session still works.
         EXPECT_EQ(w.client.get("/api/v1/teams", w.alice.accessToken).status, 401);
         EXPECT_EQ(w.client.post("/api/v1/auth/refresh", {{"refresh_token", w.alice.refreshToken}}).status, 401);
         EXPECT_EQ(w.client.get("/api/v1/teams", w.bob.accessToken).status, 200);
     }},
    {"logout_without_token", "", "POST", "/api/v1/auth/logout", "", 401},
    {"revoke_all_sessions_with_none_other",
     "alice",
     "POST",
     "/api/v1/auth/revoke-all-sessions",
     "",
     200,
     [](World &, const nlohmann::json &body) { EXPECT_EQ(body.at("revoked_sessions"), 0); }},
    {"revoke_all_sessions_without_token", "", "POST", "/api/v1/auth/revoke-all-sessions", "", 401},
    {"change_password",
     "alice",
     "POST",
     "/api/v1/auth/change-password",
     R"({"current_password":"password-of-alice@example.com","new_password":"new-secret-1"})",
     204,
     [](World &w, const nlohmann::json &) {
         EXPECT_EQ(loginStatus(w, "alice@example.com", "new-secret-1"), 200);
         EXPECT_EQ(loginStatus(w, "alice@example.com", kAlicePassword), 401);
         // Changing the password leaves the caller's current access token valid.
         EXPECT_EQ(w.client.get("/api/v1/teams", w.alice.accessToken).status, 200);
     }},
    {"change_password_wrong_current",
     "alice",
     "POST",
     "/api/v1/auth/change-password",
     R"({"current_password":"wrong-pass","new_password":"new-secret-1"})",
     403,
     [](World &w, const nlohmann::json &) { EXPECT_EQ(loginStatus(w, "alice@example.com", kAlicePassword), 200); }},
    {"change_password_too_short",
     "alice",
     "POST",
     "/api/v1/auth/change-password",
     R"({"current_password":"password-of-alice@example.com","new_password":"short"})",
     400},
    {"change_password_without_token",
     "",
     "POST",
     "/api/v1/auth/change-password",
     R"({"current_password":"a","new_password":"new-secret-1"})",
     401},
    {"delete_account",
     "alice",
     "DELETE",
     "/api/v1/auth/account",
     R"({"password":"password-of-alice@example.com"})",
     204,
     [](World &w, const nlohmann::json &) {
         EXPECT_EQ(loginStatus(w, "alice@example.com", kAlicePassword), 401);
         EXPECT_EQ(w.client.get("/api/v1/teams", w.alice.accessToken).status, 401);
         // Her team went with her; bob's membership of it too.
         EXPECT_EQ(w.client.get("/api/v1/teams", w.bob.accessToken).json().at("teams").size(), 0u);
         // Counts rows still tied to alice. Teams are matched by owner_id and the other tables by
         // user_id, and the sum must be zero.
         std::int64_t leftovers = 0;
         w.server.db().read([&](Sql &sql) {
             for (const char *table : {"sessions", "devices", "team_members", "teams"})
                 leftovers +=
                     sql.one(std::string("SELECT COUNT(*) FROM ") + table +
                                 (std::string(table) == "teams" ? " WHERE owner_id = ?" : " WHERE user_id = ?"),
                             {w.alice.userId})
                         ->integer(0);
         });
         EXPECT_EQ(leftovers, 0);
         // The address is free again.
         EXPECT_EQ(
             w.client.post("/api/v1/auth/register", {{"email", "alice@example.com"}, {"password", "12345678"}}).status,
             201);
     }},
    {"delete_account_wrong_password",
     "alice",
     "DELETE",
     "/api/v1/auth/account",
     R"({"password":"wrong-pass"})",
     403,
     [](World &w, const nlohmann::json &) { EXPECT_EQ(loginStatus(w, "alice@example.com", kAlicePassword), 200); }},
    {"delete_account_without_body", "alice", "DELETE", "/api/v1/auth/account", "", 400},
    {"register_device",
     "alice",
     "POST",
     "/api/v1/devices",
     R"({"device_id":"d-1","name":"Linux Device","platform":"linux","app_version":"0.1.0"})",
     200,
     [](World &w, const nlohmann::json &body) {
         EXPECT_EQ(body.at("device_id"), "d-1");
         EXPECT_EQ(body.at("name"), "Linux Device");
         // Again with the same id: the one device is updated, not duplicated.
         const auto again =
             w.client.post("/api/v1/devices",
                           {{"device_id", "d-1"}, {"name", "Renamed"}, {"platform", "linux"}, {"app_version", "0.2.0"}},
                           w.alice.accessToken);
         EXPECT_EQ(again.status, 200);
         const auto list = w.client.get("/api/v1/devices", w.alice.accessToken).json().at("devices");
         // A second post with the same device_id updates the existing entry, so exactly one device
         // is listed.
         ASSERT_EQ(list.size(), 1u);
         EXPECT_EQ(list[0].at("name"), "Renamed");
         EXPECT_EQ(list[0].at("app_version"), "0.2.0");
         // Devices belong to their user, so bob sees none of alice's.
         EXPECT_EQ(w.client.get("/api/v1/devices", w.bob.accessToken).json().at("devices").size(), 0u);
     }},
    {"register_device_empty_id",
     "alice",
     "POST",
     "/api/v1/devices",
     R"({"device_id":"","name":"Linux Device","platform":"linux","app_version":"0.1.0"})",
     400},
    {"register_device_without_token", "", "POST", "/api/v1/devices", R"({"device_id":"d-1"})", 401},
    {"unknown_path", "", "GET", "/api/v1/nothing-here", "", 404},
};

class AccountApi : public StoreTest
{};

TEST_P(AccountApi, EveryEndpointAnswersAsTheTableSays)
{
    for (const AccountCase &c : kAccountCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh World, so destructive rows such as logout or delete_account
        // cannot affect the next one.
        World w(GetParam());
        const auto answer = w.client.send(c.method, c.path, c.body, w.tokenOf(c.caller));
        EXPECT_EQ(answer.status, c.status) << answer.body;
        const auto body = answer.json();
        // Every error answer must be a JSON object carrying a non-empty message string.
        if (answer.status >= 400) {
            ASSERT_TRUE(body.is_object()) << answer.body;
            EXPECT_TRUE(body.contains("message") && body["message"].is_string() && body["message"] != "");
        }
        if (c.then)
            c.then(w, body);
    }
}

TEST_P(AccountApi, RefreshRotatesAndAReusedTokenEndsItsFamily)
{
    World w(GetParam());
    // Refreshing once rotates the pair. Presenting the old refresh token again then revokes the
    // whole chain it started.
    const auto first = w.client.post("/api/v1/auth/refresh", {{"refresh_token", w.alice.refreshToken}});
    ASSERT_EQ(first.status, 200);
    expectTokens(first.json());
    const std::string second = first.json().at("refresh_token");
    EXPECT_NE(second, w.alice.refreshToken);
    EXPECT_EQ(first.json().at("user_id"), w.alice.userId);

    // The old token again: refused, and the rotated one dies with it, as does its access token.
    EXPECT_EQ(w.client.post("/api/v1/auth/refresh", {{"refresh_token", w.alice.refreshToken}}).status, 401);
    EXPECT_EQ(w.client.post("/api/v1/auth/refresh", {{"refresh_token", second}}).status, 401);
    EXPECT_EQ(w.client.get("/api/v1/teams", first.json().at("access_token")).status, 401);
    // Other sign-ins are not touched.
    EXPECT_EQ(w.client.post("/api/v1/auth/refresh", {{"refresh_token", w.bob.refreshToken}}).status, 200);
}

TEST_P(AccountApi, RefreshTokensExpire)
{
    World w(GetParam());
    // 30 days is 2,592,000 seconds; after that advance the refresh token is refused.
    w.server.clock().advance(30 * 24 * 3600);
    EXPECT_EQ(w.client.post("/api/v1/auth/refresh", {{"refresh_token", w.alice.refreshToken}}).status, 401);
}

TEST_P(AccountApi, RevokeAllSessionsKeepsOnlyTheCallers)
{
    World w(GetParam());
    const auto other =
        w.client.post("/api/v1/auth/login", {{"email", "alice@example.com"}, {"password", kAlicePassword}});
    ASSERT_EQ(other.status, 200);
    // Only the second login counts as revoked, so the answer is 1; the caller's own session
    // survives.
    const auto revoked = w.client.post("/api/v1/auth/revoke-all-sessions", nullptr, w.alice.accessToken);
    EXPECT_EQ(revoked.json().at("revoked_sessions"), 1);
    EXPECT_EQ(w.client.get("/api/v1/teams", other.json().at("access_token")).status, 401);
    EXPECT_EQ(w.client.post("/api/v1/auth/refresh", {{"refresh_token", other.json().at("refresh_token")}}).status, 401);
    EXPECT_EQ(w.client.get("/api/v1/teams", w.alice.accessToken).status, 200);
    EXPECT_EQ(w.client.get("/api/v1/teams", w.bob.accessToken).status, 200);
}

TEST_P(AccountApi, ExpiredOrForgedAccessTokensGet401)
{
    World w(GetParam());
    const std::string token = w.alice.accessToken;
    const auto dot1 = token.find('.');
    const auto dot2 = token.rfind('.');
    auto claims = claimsOf(token);

    // Keeps the original header and signature but names bob as subject, so the signature no longer
    // matches the payload.
    claims["sub"] = w.bob.userId;
    const std::string otherSubject = token.substr(0, dot1 + 1) + base64url::encode(claims.dump()) + token.substr(dot2);
    // Claims alg "none" and carries an empty signature part.
    const std::string unsigned_ =
        base64url::encode(R"({"alg":"none","typ":"JWT"})") + "." + token.substr(dot1 + 1, dot2 - dot1 - 1) + ".";
    std::string flipped = token;
    // Changes only the last signature character, 'A' to 'B' or anything else to 'A'.
    flipped.back() = flipped.back() == 'A' ? 'B' : 'A';

    // Also tried: the token with its signature part cut off, and text with no valid parts at all.
    for (const std::string &forged : {otherSubject, unsigned_, flipped, token.substr(0, dot2), std::string("x.y.z")})
        EXPECT_EQ(w.client.get("/api/v1/teams", forged).status, 401) << forged;
    EXPECT_EQ(w.client.send("GET", "/api/v1/teams", "", "").status, 401);

    EXPECT_EQ(w.client.get("/api/v1/teams", token).status, 200);
    // Checks the 900-second lifetime at its edge: still accepted after 899 seconds and refused one
    // second later.
    w.server.clock().advance(899);
    EXPECT_EQ(w.client.get("/api/v1/teams", token).status, 200);
    w.server.clock().advance(1);
    EXPECT_EQ(w.client.get("/api/v1/teams", token).status, 401);
}

TEST_P(AccountApi, LoginBurstsAreThrottledPerAccount)
{
    World w(GetParam());
    // Ten wrong passwords are answered 401. The next attempt is refused with 429 even with the
    // right password.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(loginStatus(w, "alice@example.com", "wrong-pass"), 401) << i;
    const auto throttled =
        w.client.post("/api/v1/auth/login", {{"email", "alice@example.com"}, {"password", kAlicePassword}});
    EXPECT_EQ(throttled.status, 429);
    EXPECT_EQ(throttled.header("Retry-After"), "300");
    EXPECT_EQ(loginStatus(w, "bob@example.com", "password-of-bob@example.com"), 200); // another account is not held up

    // Advancing by exactly the Retry-After value of 300 seconds unblocks alice.
    w.server.clock().advance(300);
    EXPECT_EQ(loginStatus(w, "alice@example.com", kAlicePassword), 200);
}

TEST_P(AccountApi, LoginBurstsAreThrottledPerAddress)
{
    // Lowers the per-address limit from the 1000 set by TestServer. Five different unknown emails
    // stay clear of the per-account limit, so the sixth attempt is refused only because of the
    // shared address.
    World w(GetParam(), [](Config &config) { config.loginLimitPerAddress = 5; });
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(loginStatus(w, "user" + std::to_string(i) + "@example.com", "whatever1"), 401);
    EXPECT_EQ(loginStatus(w, "alice@example.com", kAlicePassword), 429);
}

// Runs every AccountApi test once per store. The PostgreSQL run is skipped when no cluster is
// configured.
TANDRIL_ON_BOTH_STORES(AccountApi);

} // namespace
} // namespace tandril::server::test
