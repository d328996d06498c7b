/*
 * Registers the team endpoints for the authenticated caller. Each handler calls one TeamService
 * method with the caller's user id and, where the path has one, the {id} segment. Single teams and
 * the team list are written by writeTeam through JsonWriter, which fixes the member order. The
 * member list and the invite code are built with nlohmann::json instead.
 */
#include "accounts/account_service.h"
#include "api/routes.h"
#include "http/json_body.h"
#include "http/json_writer.h"
#include "teams/team_service.h"

#include <nlohmann/json.hpp>

namespace tandril::server {
namespace {

// Upper bounds, in bytes, for the team name and description; the invite code is bounded at 64
// inline.
constexpr std::size_t kNameMax = 100;
constexpr std::size_t kDescriptionMax = 500;

// Members in the order the answers always had (alphabetical), so clients see the same bytes as before.
JsonWriter &writeTeam(JsonWriter &out, const TeamView &team)
{
    // Writes one complete object onto whatever writer it is given. The list endpoint can therefore
    // append several teams inside an open array, and teamResponse can write a lone team.
    return out.beginObject()
        .member("created_at", isoUtc(team.createdAt))
        .member("description", team.description)
        .member("invite_code", team.inviteCode)
        .member("member_count", team.memberCount)
        .member("name", team.name)
        .member("owner_id", team.ownerId)
        .member("role", team.role)
        .member("team_id", team.id)
        .endObject();
}

Response teamResponse(int status, const TeamView &team)
{
    JsonWriter out;
    // take() hands over the finished text, which is sent unchanged through jsonTextResponse.
    return jsonTextResponse(status, writeTeam(out, team).take());
}

} // namespace

void addTeamRoutes(Router &router, AccountService &accounts, TeamService &teams)
{
    router.add("GET", "/api/v1/teams", [&accounts, &teams](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        JsonWriter out;
        // Opens the object, the teams key and the array; each team is appended by writeTeam, and
        // both are closed before take.
        out.beginObject().key("teams").beginArray();
        for (const TeamView &team : teams.teamsOf(caller.userId))
            writeTeam(out, team);
        return jsonTextResponse(200, out.endArray().endObject().take());
    });

    router.add("POST", "/api/v1/teams", [&accounts, &teams](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        const JsonBody body(request);
        const auto name = body.text("name", kNameMax);
        // Kept as an optional, so TeamService can tell an absent description from an empty one.
        const auto description = body.optionalText("description", kDescriptionMax);
        return teamResponse(201, teams.create(caller.userId, name, description));
    });

    router.add("POST", "/api/v1/teams/join", [&accounts, &teams](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        const JsonBody body(request);
        // Join answers 200 rather than 201, with the view of the team that was joined.
        return teamResponse(200, teams.join(caller.userId, body.text("invite_code", 64)));
    });

    router.add("DELETE", "/api/v1/teams/{id}/leave", [&accounts, &teams](const Request &request, const PathParams &p) {
        // p.at(0) is the first path parameter, the {id} segment.
        teams.leave(accounts.authenticate(request.authorization).userId, p.at(0));
        return emptyResponse();
    });

    router.add("DELETE", "/api/v1/teams/{id}", [&accounts, &teams](const Request &request, const PathParams &p) {
        teams.remove(accounts.authenticate(request.authorization).userId, p.at(0));
        return emptyResponse();
    });

    router.add("GET", "/api/v1/teams/{id}/members", [&accounts, &teams](const Request &request, const PathParams &p) {
        const Caller caller = accounts.authenticate(request.authorization);
        nlohmann::json list = nlohmann::json::array();
        // joinedAt goes through isoUtc like the team's created_at, so both endpoints give
        // timestamps in the same form.
        for (const MemberView &member : teams.members(caller.userId, p.at(0)))
            list.push_back({{"user_id", member.userId},
                            {"email", member.email},
                            {"role", member.role},
                            {"joined_at", isoUtc(member.joinedAt)}});
        return jsonResponse(200, {{"members", list}});
    });

    router.add("POST",
               "/api/v1/teams/{id}/regenerate-invite",
               [&accounts, &teams](const Request &request, const PathParams &p) {
                   const Caller caller = accounts.authenticate(request.authorization);
                   // Answers only the new code that regenerateInvite returns, not the whole team.
                   return jsonResponse(200, {{"invite_code", teams.regenerateInvite(caller.userId, p.at(0))}});
               });
}

} // namespace tandril::server
