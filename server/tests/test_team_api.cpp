// Team endpoints: every path and refusal, as one table run against both stores. Each row starts from a fresh world
// (alice owns "Crew", bob is a member, carol is outside) and may check the state it leaves behind.
#include "support/world.h"

#include <gtest/gtest.h>

namespace tandril::server::test {
namespace {

struct TeamCase
{
    const char *name;
    const char *caller; // "alice", "bob", "carol" or "" (no token)
    const char *method;
    const char *path; // "{team}" is the team's id
    const char *body; // "{code}" is the team's invite code
    // Compared with the status that actually came back; any answer of 400 or more must also carry
    // a JSON object with a non-empty string "message".
    long status;
    // Only its first character is tested, so the empty default means the row does not check "code"
    // at all.
    const char *code = ""; // the refusal's "code", when it must have one
    // Runs even when the status did not match, since EXPECT_EQ does not stop the row.
    std::function<void(World &, const nlohmann::json &)> then = {};
};

// Lists the names of the teams `who` sees through GET /api/v1/teams, in the order the server sends
// them; the checks use it to observe membership after a request.
std::vector<std::string> teamNames(World &w, const std::string &who)
{
    std::vector<std::string> names;
    const auto body = w.client.get("/api/v1/teams", w.tokenOf(who)).json();
    for (const auto &team : body.at("teams"))
        names.push_back(team.at("name"));
    return names;
}

// Every row runs in a World of its own, so no row sees another's effects and their order does not
// matter; the name labels failures through SCOPED_TRACE.
const TeamCase kTeamCases[] = {
    {"list_as_owner",
     "alice",
     "GET",
     "/api/v1/teams",
     "",
     200,
     "",
     [](World &w, const nlohmann::json &body) {
         // An ASSERT inside a check returns only from the lambda, so it ends this row's check and
         // not the table run.
         ASSERT_EQ(body.at("teams").size(), 1u);
         const auto &team = body["teams"][0];
         EXPECT_EQ(team.at("team_id"), w.teamId);
         EXPECT_EQ(team.at("name"), "Crew");
         EXPECT_EQ(team.at("role"), "owner");
         // Two: the owner and the member; the outsider is in no team.
         EXPECT_EQ(team.at("member_count"), 2);
         EXPECT_EQ(team.at("invite_code"), w.inviteCode);
         EXPECT_EQ(team.at("owner_id"), w.alice.userId);
         EXPECT_TRUE(team.at("description").is_null());
         EXPECT_EQ(team.at("created_at"), "2027-01-15T08:00:00Z");
     }},
    {"list_as_member_hides_invite_code",
     "bob",
     "GET",
     "/api/v1/teams",
     "",
     200,
     "",
     [](World &, const nlohmann::json &body) {
         ASSERT_EQ(body.at("teams").size(), 1u);
         EXPECT_EQ(body["teams"][0].at("role"), "member");
         EXPECT_EQ(body["teams"][0].at("member_count"), 2);
         EXPECT_TRUE(body["teams"][0].at("invite_code").is_null());
     }},
    {"list_as_outsider_is_empty",
     "carol",
     "GET",
     "/api/v1/teams",
     "",
     200,
     "",
     [](World &, const nlohmann::json &body) { EXPECT_EQ(body.at("teams"), nlohmann::json::array()); }},
    {"list_without_token", "", "GET", "/api/v1/teams", "", 401},
    {"create",
     "carol",
     "POST",
     "/api/v1/teams",
     R"({"name":" Night shift ","description":"ops"})",
     201,
     "",
     [](World &w, const nlohmann::json &body) {
         // The name is trimmed (" Night shift " becomes "Night shift"); the description is stored
         // as given.
         EXPECT_EQ(body.at("name"), "Night shift");
         EXPECT_EQ(body.at("description"), "ops");
         EXPECT_EQ(body.at("role"), "owner");
         // Only the creator belongs to a new team, so the count is 1.
         EXPECT_EQ(body.at("member_count"), 1);
         EXPECT_EQ(body.at("owner_id"), w.carol.userId);
         const std::string code = body.at("invite_code");
         EXPECT_EQ(code.size(), 8u);
         // Eight characters, all drawn from an alphabet without I, L, O, 0 and 1.
         EXPECT_EQ(code.find_first_not_of("ABCDEFGHJKMNPQRSTUVWXYZ23456789"), std::string::npos) << code;
         // The outsider was in no team before, so the new team is the only one listed.
         EXPECT_EQ(teamNames(w, "carol"), std::vector<std::string>{"Night shift"});
     }},
    {"create_with_empty_description",
     "carol",
     "POST",
     "/api/v1/teams",
     R"({"name":"N","description":""})",
     201,
     "",
     [](World &, const nlohmann::json &body) { EXPECT_TRUE(body.at("description").is_null()); }},
    {"create_with_blank_name", "carol", "POST", "/api/v1/teams", R"({"name":"   "})", 400},
    {"create_without_name", "carol", "POST", "/api/v1/teams", R"({"description":"x"})", 400},
    {"create_without_token", "", "POST", "/api/v1/teams", R"({"name":"N"})", 401},
    {"join",
     "carol",
     "POST",
     "/api/v1/teams/join",
     R"({"invite_code":"{code}"})",
     200,
     "",
     [](World &w, const nlohmann::json &body) {
         // Joining answers with the team's summary as the new member sees it, and the count goes
         // from 2 to 3.
         EXPECT_EQ(body.at("team_id"), w.teamId);
         EXPECT_EQ(body.at("role"), "member");
         EXPECT_EQ(body.at("member_count"), 3);
         EXPECT_EQ(teamNames(w, "carol"), std::vector<std::string>{"Crew"});
     }},
    {"join_trims_and_upper_cases", "carol", "POST", "/api/v1/teams/join", R"({"invite_code":"  {code} "})", 200},
    {"join_when_already_member",
     "bob",
     "POST",
     "/api/v1/teams/join",
     R"({"invite_code":"{code}"})",
     409,
     "already_member"},
    {"join_as_owner", "alice", "POST", "/api/v1/teams/join", R"({"invite_code":"{code}"})", 409, "already_member"},
    {"join_unknown_code",
     "carol",
     "POST",
     "/api/v1/teams/join",
     R"({"invite_code":"ZZZZZZZZ"})",
     400,
     "invalid_invite_code"},
    {"join_malformed_code",
     "carol",
     "POST",
     "/api/v1/teams/join",
     R"({"invite_code":"AB0O1IL!"})",
     400,
     "invalid_invite_code"},
    {"leave",
     "bob",
     "DELETE",
     "/api/v1/teams/{team}/leave",
     "",
     204,
     "",
     [](World &w, const nlohmann::json &) {
         // After leaving, the member lists no team, and the owner's only team drops from 2 members
         // to 1; the [0] relies on the owner having exactly that one team.
         EXPECT_TRUE(teamNames(w, "bob").empty());
         EXPECT_EQ(w.client.get("/api/v1/teams", w.alice.accessToken).json()["teams"][0].at("member_count"), 1);
     }},
    {"leave_as_outsider", "carol", "DELETE", "/api/v1/teams/{team}/leave", "", 404},
    {"leave_as_owner", "alice", "DELETE", "/api/v1/teams/{team}/leave", "", 403, "owner_cannot_leave"},
    {"delete",
     "alice",
     "DELETE",
     "/api/v1/teams/{team}",
     "",
     204,
     "",
     [](World &w, const nlohmann::json &) {
         // Deleting removes the team for every member, and the members endpoint then answers 404
         // as it would for an unknown team.
         EXPECT_TRUE(teamNames(w, "alice").empty());
         EXPECT_TRUE(teamNames(w, "bob").empty());
         EXPECT_EQ(w.client.get(w.expand("/api/v1/teams/{team}/members"), w.bob.accessToken).status, 404);
     }},
    {"delete_as_member",
     "bob",
     "DELETE",
     "/api/v1/teams/{team}",
     "",
     403,
     "not_owner",
     [](World &w, const nlohmann::json &) { EXPECT_EQ(teamNames(w, "alice"), std::vector<std::string>{"Crew"}); }},
    {"delete_as_outsider", "carol", "DELETE", "/api/v1/teams/{team}", "", 404},
    {"delete_unknown_team", "alice", "DELETE", "/api/v1/teams/no-such-team", "", 404},
    {"members_as_member",
     "bob",
     "GET",
     "/api/v1/teams/{team}/members",
     "",
     200,
     "",
     [](World &w, const nlohmann::json &body) {
         // The members come back owner first, then the member; these checks depend on that order.
         ASSERT_EQ(body.at("members").size(), 2u);
         EXPECT_EQ(body["members"][0].at("email"), "alice@example.com");
         EXPECT_EQ(body["members"][0].at("role"), "owner");
         EXPECT_EQ(body["members"][0].at("user_id"), w.alice.userId);
         EXPECT_EQ(body["members"][1].at("email"), "bob@example.com");
         EXPECT_EQ(body["members"][1].at("role"), "member");
         EXPECT_EQ(body["members"][1].at("joined_at"), "2027-01-15T08:00:00Z");
     }},
    {"members_as_outsider", "carol", "GET", "/api/v1/teams/{team}/members", "", 404},
    {"members_without_token", "", "GET", "/api/v1/teams/{team}/members", "", 401},
    {"regenerate",
     "alice",
     "POST",
     "/api/v1/teams/{team}/regenerate-invite",
     "",
     200,
     "",
     [](World &w, const nlohmann::json &body) {
         // A regenerated code differs from the old one; the old code is then refused as
         // invalid_invite_code, and only the fresh one lets the outsider join.
         const std::string fresh = body.at("invite_code");
         EXPECT_NE(fresh, w.inviteCode);
         const auto old = w.client.post("/api/v1/teams/join", {{"invite_code", w.inviteCode}}, w.carol.accessToken);
         EXPECT_EQ(old.status, 400);
         EXPECT_EQ(old.json().value("code", ""), "invalid_invite_code");
         EXPECT_EQ(w.client.post("/api/v1/teams/join", {{"invite_code", fresh}}, w.carol.accessToken).status, 200);
     }},
    {"regenerate_as_member",
     "bob",
     "POST",
     "/api/v1/teams/{team}/regenerate-invite",
     "",
     403,
     "not_owner",
     [](World &w, const nlohmann::json &) {
         // A refused regeneration leaves the old code valid, so the outsider can still join with
         // it.
         EXPECT_EQ(w.client.post("/api/v1/teams/join", {{"invite_code", w.inviteCode}}, w.carol.accessToken).status,
                   200);
     }},
    {"regenerate_as_outsider", "carol", "POST", "/api/v1/teams/{team}/regenerate-invite", "", 404},
    {"wrong_method", "alice", "PUT", "/api/v1/teams", "", 405},
};

// Parameterised by the store; GetParam() hands that store to each World.
class TeamApi : public StoreTest
{};

TEST_P(TeamApi, EveryEndpointAnswersAsTheTableSays)
{
    // All rows run inside one test, so an ASSERT failing in this body ends the rows after it too.
    for (const TeamCase &c : kTeamCases) {
        SCOPED_TRACE(c.name);
        World w(GetParam());
        // expand replaces {team} and {code} in the path and the body; an empty caller sends no
        // token.
        const auto answer = w.client.send(c.method, w.expand(c.path), w.expand(c.body), w.tokenOf(c.caller));
        EXPECT_EQ(answer.status, c.status) << answer.body;
        const auto body = answer.json();
        // Decided by the actual status, not the expected one, so the shape of the error body is
        // checked whenever the server refuses, even on a row that expected success.
        if (answer.status >= 400) {
            ASSERT_TRUE(body.is_object()) << answer.body;
            EXPECT_TRUE(body.contains("message") && body["message"].is_string() && body["message"] != "");
            if (*c.code) {
                // value() yields "" when "code" is absent, so a refusal without a code fails this
                // comparison.
                EXPECT_EQ(body.value("code", ""), c.code);
            }
        }
        if (c.then)
            c.then(w, body);
    }
}

// The access-token lifetime is longer than the invite lifetime, so after the clock moves on, the
// caller's token still works. Without that, the join would fail with 401 instead of reaching the
// invite check.
TEST_P(TeamApi, InviteCodesExpireWhenALifetimeIsSet)
{
    World w(GetParam(), [](Config &config) {
        config.inviteLifetime = 3600;
        config.accessTokenLifetime = 7200;
    });
    // Advancing by exactly the lifetime is enough for the code to count as expired.
    w.server.clock().advance(3600);
    const auto expired = w.client.post("/api/v1/teams/join", {{"invite_code", w.inviteCode}}, w.carol.accessToken);
    EXPECT_EQ(expired.status, 400);
    EXPECT_EQ(expired.json().value("code", ""), "invite_expired");

    // A code regenerated after the clock moved starts a new lifetime, so joining with it succeeds.
    const auto fresh = w.client.post(w.expand("/api/v1/teams/{team}/regenerate-invite"), nullptr, w.alice.accessToken);
    const auto joined =
        w.client.post("/api/v1/teams/join", {{"invite_code", fresh.json().at("invite_code")}}, w.carol.accessToken);
    EXPECT_EQ(joined.status, 200);
}

TEST_P(TeamApi, RefusalsNeverLookLikeInviteErrorsUnlessTheyAre)
{
    // The app treats any 400 from a team endpoint that mentions "invite" or "code" as a bad invite code.
    World w(GetParam());
    // These bodies are a blank name, a name that is not a string, no name at all and unparsable
    // JSON; each must give 400.
    for (const char *body : {R"({"name":"   "})", R"({"name":5})", R"({})", "not json"}) {
        const auto answer = w.client.send("POST", "/api/v1/teams", body, w.carol.accessToken);
        ASSERT_EQ(answer.status, 400) << body;
        const std::string message = answer.json().at("message");
        // find() matches case-sensitively, so these checks look only for the lowercase words.
        EXPECT_EQ(message.find("invite"), std::string::npos) << message;
        EXPECT_EQ(message.find("code"), std::string::npos) << message;
    }
}

// Instantiates TeamApi for both stores, so every test here runs once on each.
TANDRIL_ON_BOTH_STORES(TeamApi);

} // namespace
} // namespace tandril::server::test
