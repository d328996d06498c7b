#pragma once

#include "infrastructure/api/team_models.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tandril {

class ApiClient;
class HttpFailure;

// The team endpoints. Refusals become InvalidInviteCodeException, TeamAlreadyMemberException or
// TeamRequestException; a refusal none of them fits raises the HttpFailure itself. Malformed answers raise a
// ParseFailure.
class TeamApiService
{
public:
    explicit TeamApiService(ApiClient &client) : m_client(client) {}

    QCoro::Task<QList<TeamModel>> getMyTeams();
    QCoro::Task<TeamModel> createTeam(QString name, std::optional<QString> description = std::nullopt);
    // The code is sent unchanged; the screen trims and upper-cases it.
    QCoro::Task<TeamModel> joinTeam(QString inviteCode);
    QCoro::Task<> leaveTeam(QString teamId);
    QCoro::Task<> deleteTeam(QString teamId);
    QCoro::Task<QList<TeamMemberModel>> getTeamMembers(QString teamId);
    QCoro::Task<QString> regenerateInvite(QString teamId);

    // Raises the team error a refusal stands for, or returns when none fits.
    static void _handleError(const HttpFailure &failure);

private:
    ApiClient &m_client;
};

} // namespace tandril
