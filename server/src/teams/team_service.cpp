/*
 * Teams and memberships on the Database, where each operation runs inside one read or one
 * transaction. roleIn is the gate: a caller with no membership row gets a 404 before anything
 * else, then owner-only actions check the role. Teams are returned as TeamView rows built from
 * kTeamColumns, joined through the caller's own membership. Writes that store a new invite code go
 * through withFreshInviteCode, which treats a ConstraintViolation as a code clash and reruns the
 * whole transaction with another code. Joining checks the code's shape, existence and age, then
 * inserts a membership.
 */
#include "teams/team_service.h"

#include "accounts/secrets.h"
#include "http/http_error.h"
#include "teams/invite_code.h"

#include <algorithm>
#include <tuple>

namespace tandril::server {
namespace {

// The select list is read by position in teamFromRow, so the two must change together. m is the
// caller's membership row, so role is the caller's, while the subquery counts every member of the
// team.
const char *kTeamColumns = "SELECT t.id, t.name, t.description, t.invite_code, t.owner_id, t.created_at, m.role, "
                           "(SELECT COUNT(*) FROM team_members c WHERE c.team_id = t.id) "
                           "FROM team_members m JOIN teams t ON t.id = m.team_id ";

// takeText moves strings out of the row, so the row is consumed. The invite code is taken only
// when the role is owner, so other members get a TeamView whose inviteCode is empty.
TeamView teamFromRow(SqlRow &row)
{
    TeamView team;
    team.id = row.takeText(0);
    team.name = row.takeText(1);
    team.description = row.takeOptionalText(2);
    team.ownerId = row.takeText(4);
    team.createdAt = row.integer(5);
    team.role = row.takeText(6);
    team.memberCount = row.integer(7);
    if (team.role == "owner")
        team.inviteCode = row.takeText(3);
    return team;
}

// Only spaces, tabs, CR and LF are stripped, at both ends. For example, "  Ops \n" becomes "Ops",
// and an all-whitespace string becomes empty.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

HttpError notFound()
{
    return HttpError(404, "Team not found.");
}

HttpError ownerOnly()
{
    return HttpError(403, "Only the team's owner can do this.", "not_owner");
}

// Codes are drawn at random; a collision with another team's code is retried with a fresh one.
template <typename Write>
void withFreshInviteCode(Write &&write)
{
    // Allows five tries, attempts 0 to 4, and the fifth clash rethrows. Each retry calls write
    // again, so the whole transaction reruns; in create that includes a new team id and timestamp.
    for (int attempt = 0;; ++attempt) {
        try {
            write(newInviteCode());
            return;
        } catch (const ConstraintViolation &) {
            if (attempt >= 4)
                throw;
        }
    }
}

} // namespace

TeamService::TeamService(Database &db, const Clock &clock, std::int64_t inviteLifetimeSeconds)
    : m_db(db), m_clock(clock), m_inviteLifetime(inviteLifetimeSeconds)
{}

std::vector<TeamView> TeamService::teamsOf(const std::string &userId) const
{
    // The query is built once and kept, so its text stays fixed and the connection's statement
    // cache reuses it.
    static const std::string query = std::string(kTeamColumns) + "WHERE m.user_id = ?";
    std::vector<TeamView> teams;
    m_db.read([&](Sql &sql) {
        for (SqlRow &row : sql.run(query, {userId}).rows)
            teams.push_back(teamFromRow(row));
    });
    // Sorted here rather than by the query: a user's teams are few, and SQLite would set up a sorter for them.
    std::sort(teams.begin(), teams.end(), [](const TeamView &a, const TeamView &b) {
        // Ties on createdAt are broken by id, so the order stays the same from call to call.
        return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
    });
    return teams;
}

TeamView
TeamService::create(const std::string &userId, const std::string &name, const std::optional<std::string> &description)
{
    // A name that is empty after trimming is refused with 400. A description that is blank after
    // trimming is stored as NULL rather than as empty text.
    const std::string cleanName = trimmed(name);
    if (cleanName.empty())
        throw HttpError(400, "\"name\" must not be empty.");
    std::optional<std::string> cleanDescription;
    if (description && !trimmed(*description).empty())
        cleanDescription = trimmed(*description);

    TeamView team;
    withFreshInviteCode([&](const std::string &code) {
        m_db.transaction([&](Sql &sql) {
            const std::string teamId = secrets::newId();
            const std::int64_t now = m_clock.now();
            sql.run("INSERT INTO teams (id, name, description, owner_id, invite_code, invite_created_at, created_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {teamId,
                     cleanName,
                     cleanDescription ? SqlValue{*cleanDescription} : SqlValue{},
                     userId,
                     code,
                     now,
                     now});
            sql.run("INSERT INTO team_members (team_id, user_id, role, joined_at) VALUES (?, ?, 'owner', ?)",
                    {teamId, userId, now});
            // The view is read inside the same transaction, so it already shows the owner role, a
            // member count of 1 and the invite code.
            team = view(sql, userId, teamId);
        });
    });
    return team;
}

TeamView TeamService::join(const std::string &userId, const std::string &inviteCode)
{
    // Only ASCII letters are upper-cased, so " abcd2345 " becomes "ABCD2345". The shape is checked
    // before any database work.
    std::string code = trimmed(inviteCode);
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    if (!isInviteCodeShape(code))
        throw HttpError(400, "Invalid invite code.", "invalid_invite_code");

    TeamView team;
    try {
        m_db.transaction([&](Sql &sql) {
            const auto row = sql.one("SELECT id, invite_created_at FROM teams WHERE invite_code = ?", {code});
            if (!row)
                throw HttpError(400, "Invalid invite code.", "invalid_invite_code");
            // A lifetime of 0 disables expiry. With a lifetime of 3600 and a code made at 1000,
            // the code fails from time 4600 on, the boundary included.
            if (m_inviteLifetime > 0 && row->integer(1) + m_inviteLifetime <= m_clock.now())
                throw HttpError(400, "This invite code has expired.", "invite_expired");
            const std::string teamId = row->text(0);
            // This check answers a repeated join with 409; the ConstraintViolation catch below
            // covers two joins racing past it.
            if (sql.one("SELECT 1 FROM team_members WHERE team_id = ? AND user_id = ?", {teamId, userId}))
                throw HttpError(409, "You are already a member of this team.", "already_member");
            sql.run("INSERT INTO team_members (team_id, user_id, role, joined_at) VALUES (?, ?, 'member', ?)",
                    {teamId, userId, m_clock.now()});
            team = view(sql, userId, teamId);
        });
    } catch (const ConstraintViolation &) {
        // Two joins of the same user raced; the other one made the membership.
        throw HttpError(409, "You are already a member of this team.", "already_member");
    }
    return team;
}

void TeamService::leave(const std::string &userId, const std::string &teamId)
{
    m_db.transaction([&](Sql &sql) {
        // roleIn already answers 404 for non-members, so only owner versus member is decided here.
        if (roleIn(sql, userId, teamId) == "owner")
            throw HttpError(403, "The owner cannot leave the team; delete it instead.", "owner_cannot_leave");
        sql.run("DELETE FROM team_members WHERE team_id = ? AND user_id = ?", {teamId, userId});
    });
}

void TeamService::remove(const std::string &userId, const std::string &teamId)
{
    m_db.transaction([&](Sql &sql) {
        if (roleIn(sql, userId, teamId) != "owner")
            throw ownerOnly();
        // Only the team row is deleted here.
        sql.run("DELETE FROM teams WHERE id = ?", {teamId});
    });
}

std::vector<MemberView> TeamService::members(const std::string &userId, const std::string &teamId) const
{
    std::vector<MemberView> members;
    m_db.read([&](Sql &sql) {
        // Called only for its throw, so a non-member gets 404 and never sees the member list.
        roleIn(sql, userId, teamId);
        const auto rows = sql.run("SELECT u.id, u.email, m.role, m.joined_at FROM team_members m "
                                  "JOIN users u ON u.id = m.user_id WHERE m.team_id = ? ORDER BY m.joined_at, u.email",
                                  {teamId});
        for (const SqlRow &row : rows.rows)
            members.push_back({row.text(0), row.text(1), row.text(2), row.integer(3)});
    });
    return members;
}

std::string TeamService::regenerateInvite(const std::string &userId, const std::string &teamId)
{
    std::string fresh;
    withFreshInviteCode([&](const std::string &code) {
        m_db.transaction([&](Sql &sql) {
            if (roleIn(sql, userId, teamId) != "owner")
                throw ownerOnly();
            // invite_created_at is reset along with the code, which restarts the expiry window.
            sql.run("UPDATE teams SET invite_code = ?, invite_created_at = ? WHERE id = ?",
                    {code, m_clock.now(), teamId});
        });
        // fresh is set only after the transaction commits, so a clash that is retried leaves
        // nothing behind.
        fresh = code;
    });
    return fresh;
}

std::vector<std::string> TeamService::teamIdsOf(const std::string &userId) const
{
    std::vector<std::string> ids;
    m_db.read([&](Sql &sql) {
        // The ids come back in whatever order the query yields, since no sort is applied.
        for (const SqlRow &row : sql.run("SELECT team_id FROM team_members WHERE user_id = ?", {userId}).rows)
            ids.push_back(row.text(0));
    });
    return ids;
}

std::string TeamService::roleIn(Sql &sql, const std::string &userId, const std::string &teamId) const
{
    const auto row = sql.one("SELECT role FROM team_members WHERE team_id = ? AND user_id = ?", {teamId, userId});
    if (!row)
        throw notFound();
    return row->text(0);
}

TeamView TeamService::view(Sql &sql, const std::string &userId, const std::string &teamId) const
{
    // The lookup goes through the caller's own membership, so a team the caller does not belong to
    // answers 404 rather than revealing that it exists.
    auto row = sql.one(std::string(kTeamColumns) + "WHERE m.user_id = ? AND t.id = ?", {userId, teamId});
    if (!row)
        throw notFound();
    return teamFromRow(*row);
}

} // namespace tandril::server
