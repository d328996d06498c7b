// Malformed bodies on every endpoint that reads one: each is refused with 4xx, the refusal names what is wrong,
// and nothing in the store changes.
#include "support/world.h"

#include <gtest/gtest.h>

namespace tandril::server::test {
namespace {

// One request target in the sweep. caller is the name handed to w.tokenOf and is empty for the
// endpoints that are reached without signing in.
struct Endpoint
{
    const char *caller;
    const char *method;
    const char *path;
    const char *firstMember; // a required text member the refusal of a malformed one must name
};

// Each entry is crossed with every entry of kBadBodies. The caller must be set wherever the
// endpoint needs a signed-in user, or the request would be refused for that reason instead of for
// its body.
const Endpoint kEndpoints[] = {
    {"", "POST", "/api/v1/auth/register", "email"},
    {"", "POST", "/api/v1/auth/login", "email"},
    {"", "POST", "/api/v1/auth/refresh", "refresh_token"},
    {"", "POST", "/api/v1/auth/forgot-password", "email"},
    {"", "POST", "/api/v1/auth/reset-password", "email"},
    {"alice", "POST", "/api/v1/auth/change-password", "current_password"},
    {"alice", "DELETE", "/api/v1/auth/account", "password"},
    {"alice", "POST", "/api/v1/devices", "device_id"},
    {"carol", "POST", "/api/v1/teams", "name"},
    {"carol", "POST", "/api/v1/teams/join", "invite_code"},
};

// One kind of malformed body. name labels failures, body builds the request text around the
// endpoint's firstMember, and namesMember says whether the refusal message must contain that
// member's name.
struct BadBody
{
    const char *name;
    std::function<std::string(const std::string &member)> body;
    // False where the body fails before any member can be singled out (not JSON, wrong top-level
    // type, bad encoding, nesting). True where it parses to an object and only that one member is
    // missing or has the wrong type or content.
    bool namesMember;
};

// The builders that take the member put it as the key, so one table serves every endpoint. For
// "email", number_member gives {"email": 12345678}.
const BadBody kBadBodies[] = {
    {"not_json", [](const std::string &) { return std::string("email=alice@example.com&password=x"); }, false},
    {"truncated_json", [](const std::string &m) { return "{\"" + m + "\": \"abc"; }, false},
    {"array", [](const std::string &m) { return "[\"" + m + "\"]"; }, false},
    {"json_text", [](const std::string &) { return std::string("\"hello\""); }, false},
    {"json_null", [](const std::string &) { return std::string("null"); }, false},
    {"empty_object", [](const std::string &) { return std::string("{}"); }, true},
    {"number_member", [](const std::string &m) { return "{\"" + m + "\": 12345678}"; }, true},
    {"boolean_member", [](const std::string &m) { return "{\"" + m + "\": true}"; }, true},
    {"object_member", [](const std::string &m) { return "{\"" + m + "\": {\"a\": 1}}"; }, true},
    {"array_member", [](const std::string &m) { return "{\"" + m + "\": [\"x\"]}"; }, true},
    {"huge_string", [](const std::string &m) { return "{\"" + m + "\": \"" + std::string(200000, 'a') + "\"}"; }, true},
    {"invalid_utf8", [](const std::string &m) { return "{\"" + m + "\": \"\xff\xfe\xc3\x28\"}"; }, false},
    {"lone_surrogate", [](const std::string &m) { return "{\"" + m + "\": \"\\ud800\"}"; }, false},
    {"nul_character", [](const std::string &m) { return "{\"" + m + "\": \"a\\u0000b\"}"; }, true},
    {"deeply_nested", [](const std::string &) { return std::string(5000, '[') + std::string(5000, ']'); }, false},
};

class BadInput : public StoreTest
{};

// One World and one snapshot serve the whole sweep of 10 endpoints × 15 bodies, which is 150
// requests. A write by any of them shows up only in the single comparison at the end.
TEST_P(BadInput, EveryMalformedBodyIsRefusedAndChangesNothing)
{
    World w(GetParam());
    const std::string before = w.server.snapshot();
    for (const Endpoint &endpoint : kEndpoints) {
        for (const BadBody &bad : kBadBodies) {
            // Tags each failure with the endpoint and the body name, since a single loop reports
            // all 150 cases.
            SCOPED_TRACE(std::string(endpoint.path) + " " + bad.name);
            const auto answer = w.client.send(
                endpoint.method, endpoint.path, bad.body(endpoint.firstMember), w.tokenOf(endpoint.caller));
            // Only a 4xx passes. A 5xx means the server failed on the input instead of refusing
            // it, and the body is printed to show why.
            EXPECT_GE(answer.status, 400);
            EXPECT_LT(answer.status, 500) << answer.body;
            const auto body = answer.json();
            // ASSERT rather than EXPECT, because the lookup of body["message"] below needs an
            // object that holds it.
            ASSERT_TRUE(body.is_object() && body.contains("message")) << answer.body;
            if (bad.namesMember) {
                EXPECT_NE(body["message"].get<std::string>().find(endpoint.firstMember), std::string::npos)
                    << answer.body;
            }
        }
    }
    // Compared once after every request, so nothing any malformed body reached may have written to
    // the store.
    EXPECT_EQ(w.server.snapshot(), before);
}

TEST_P(BadInput, OversizedBodiesGet413)
{
    // The two limits differ so that one body can fall between them: it is over the general limit
    // but under the events limit.
    World w(GetParam(), [](Config &config) {
        config.bodyLimit = 64 * 1024;
        config.eventSizeLimit = 96 * 1024; // events may carry twice that
    });
    const std::string before = w.server.snapshot();
    // Just over 100 KiB, which is above the 64 KiB body limit and below the 96 KiB event limit.
    const std::string huge = R"({"name":")" + std::string(100 * 1024, 'x') + R"("})";
    const auto answer = w.client.send("POST", "/api/v1/teams", huge, w.carol.accessToken);
    EXPECT_EQ(answer.status, 413);
    EXPECT_TRUE(answer.json().contains("message")) << answer.body;
    // A body refused for its size must leave the store as it was.
    EXPECT_EQ(w.server.snapshot(), before);
    // The server is still there for the next request.
    EXPECT_EQ(w.server.client().get("/healthz").status, 200);

    // Events have a larger limit of their own: the same body passes the transport there (and is refused for what
    // it says), a body over that limit does not.
    EXPECT_EQ(w.client.send("POST", "/api/v1/clipboard/events", huge, w.carol.accessToken).status, 400);
    // About 200 KiB, over the 96 KiB event limit as well, so the events path must refuse it for
    // size.
    const std::string hugerStill = R"({"name":")" + std::string(200 * 1024, 'x') + R"("})";
    EXPECT_EQ(w.client.send("POST", "/api/v1/clipboard/events", hugerStill, w.carol.accessToken).status, 413);
    EXPECT_EQ(w.server.snapshot(), before);
}

// Instantiates the BadInput tests per store. GetParam() hands each World the store it is built on.
TANDRIL_ON_BOTH_STORES(BadInput);

} // namespace
} // namespace tandril::server::test
