#pragma once

#include "accounts/clock.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tandril::server {

struct TeamView
{
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> inviteCode; // shown to the owner only
    std::string ownerId;
    std::int64_t createdAt = 0;
    std::string role; // of the caller
    std::int64_t memberCount = 0;
};

struct MemberView
{
    std::string userId;
    std::string email;
    std::string role;
    std::int64_t joinedAt = 0;
};

// Teams and their memberships. Refusals are thrown as HttpError: 404 to anyone who is not a member (a team's
// existence is not revealed), 403 to a member who is not the owner.
class TeamService
{
public:
    TeamService(Database &db, const Clock &clock, std::int64_t inviteLifetimeSeconds);

    std::vector<TeamView> teamsOf(const std::string &userId) const;
    TeamView create(const std::string &userId, const std::string &name, const std::optional<std::string> &description);
    TeamView join(const std::string &userId, const std::string &inviteCode);
    void leave(const std::string &userId, const std::string &teamId);
    void remove(const std::string &userId, const std::string &teamId);
    std::vector<MemberView> members(const std::string &userId, const std::string &teamId) const;
    std::string regenerateInvite(const std::string &userId, const std::string &teamId);

    // The teams whose events a user may read and write.
    std::vector<std::string> teamIdsOf(const std::string &userId) const;

private:
    std::string roleIn(Sql &sql, const std::string &userId, const std::string &teamId) const; // 404 if none
    TeamView view(Sql &sql, const std::string &userId, const std::string &teamId) const;

    Database &m_db;
    const Clock &m_clock;
    std::int64_t m_inviteLifetime; // 0: codes never expire
};

} // namespace tandril::server
