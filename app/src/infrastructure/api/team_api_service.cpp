/*
 * Sends the team requests through the shared ApiClient and turns the answers into team models.
 * Each request builds its path from the fixed teams path or with teamPath, awaits the client, and
 * parses the body with parseList or a model's fromJson. An HttpFailure from the client goes to
 * _handleError, which throws a team error when one fits; otherwise the bare throw rethrows the
 * original HttpFailure.
 */
#include "infrastructure/api/team_api_service.h"

#include "infrastructure/api/api_client.h"
#include "infrastructure/api/http_failure.h"
#include "infrastructure/api/json_body.h"
#include "infrastructure/api/json_fields.h"
#include "infrastructure/api/parse_failure.h"
#include "infrastructure/api/team_errors.h"

#include <QJsonArray>
#include <QUrl>

namespace tandril {

namespace {

const QString teamsPath = QStringLiteral("/api/v1/teams");

// The identifier becomes exactly one path segment: characters that would end it or start a query are
// percent-encoded, and a "." or ".." segment, which would name another resource, is refused.
QString teamPath(const QString &teamId, const QString &suffix = {})
{
    // Example: "a/b" with suffix "/leave" gives /api/v1/teams/a%2Fb/leave; an empty identifier is
    // refused before any request is sent.
    if (teamId.isEmpty() || teamId == QLatin1String(".") || teamId == QLatin1String(".."))
        throw Failure(QStringLiteral("Invalid team identifier"));
    return teamsPath + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(teamId)) + suffix;
}

template <typename Model>
QList<Model> parseList(const QJsonValue &body, const QString &member)
{
    // The answer must be an object holding the named member as an array; a missing member reads as
    // undefined and fails the isArray check below.
    const QJsonValue list = json_fields::requireObject(body, QStringLiteral("the answer")).value(member);
    if (!list.isArray())
        throw ParseFailure(QStringLiteral("Unexpected response: \"") + member + QStringLiteral("\" is not a list"));
    QList<Model> models;
    // An element that fails Model::fromJson throws out of the loop, so no partial list is
    // returned; an empty array gives an empty list.
    for (const QJsonValue &element : list.toArray())
        models.append(Model::fromJson(element));
    return models;
}

} // namespace

void TeamApiService::_handleError(const HttpFailure &failure)
{
    // Both stay empty unless the failure's body is an object whose member is a string, so a
    // non-JSON or oddly shaped body adds nothing.
    std::optional<QString> code;
    std::optional<QString> message;
    if (failure.body().isObject()) {
        const QJsonObject body = failure.body().toObject();
        if (const QJsonValue value = body.value(QStringLiteral("code")); value.isString())
            code = value.toString();
        if (const QJsonValue value = body.value(QStringLiteral("message")); value.isString())
            message = value.toString();
    }

    // 409 is checked first and wins over any code or message in the body.
    if (failure.status() == 409)
        throw TeamAlreadyMemberException();
    if (failure.status() == 400) {
        // Comparing an empty optional with a string is false, so only a present code counts; the
        // message tests are case-sensitive substring matches, so a 400 with message "invite not
        // found" becomes InvalidInviteCodeException.
        const bool aboutInvite = code == QLatin1String("invalid_invite_code") ||
                                 code == QLatin1String("invite_expired") ||
                                 (message && message->contains(QLatin1String("invite"))) ||
                                 (message && message->contains(QLatin1String("code")));
        if (aboutInvite)
            throw InvalidInviteCodeException();
    }
    // Any other status with a non-empty message becomes TeamRequestException, e.g. 400
    // {"message":"Name taken"}; with no usable message this returns and the caller rethrows the
    // HttpFailure.
    if (message && !message->isEmpty())
        throw TeamRequestException(*message);
}

QCoro::Task<QList<TeamModel>> TeamApiService::getMyTeams()
{
    try {
        const HttpResponse response = co_await m_client.get(teamsPath);
        co_return parseList<TeamModel>(response.body, QStringLiteral("teams"));
    } catch (const HttpFailure &failure) {
        _handleError(failure);
        // Rethrows the original HttpFailure when _handleError found no team error to raise.
        throw;
    }
}

QCoro::Task<TeamModel> TeamApiService::createTeam(QString name, std::optional<QString> description)
{
    OrderedJsonObject body;
    body.add(QStringLiteral("name"), name);
    // An absent or empty description is left out of the body rather than sent as empty text.
    if (description && !description->isEmpty())
        body.add(QStringLiteral("description"), *description);
    try {
        const QByteArray json = body.toJson();
        const HttpResponse response = co_await m_client.post(teamsPath, json);
        co_return TeamModel::fromJson(response.body);
    } catch (const HttpFailure &failure) {
        _handleError(failure);
        throw;
    }
}

QCoro::Task<TeamModel> TeamApiService::joinTeam(QString inviteCode)
{
    try {
        // Path and body are named locals: g++ 12 mishandles temporaries that live across an awaited call.
        const QString path = teamsPath + QStringLiteral("/join");
        OrderedJsonObject body;
        body.add(QStringLiteral("invite_code"), inviteCode);
        const QByteArray json = body.toJson();
        // A 409 here throws TeamAlreadyMemberException; a 400 about the code throws
        // InvalidInviteCodeException.
        const HttpResponse response = co_await m_client.post(path, json);
        co_return TeamModel::fromJson(response.body);
    } catch (const HttpFailure &failure) {
        _handleError(failure);
        throw;
    }
}

QCoro::Task<> TeamApiService::leaveTeam(QString teamId)
{
    try {
        const QString path = teamPath(teamId, QStringLiteral("/leave"));
        // The answer body is not read; success is only the absence of an HttpFailure.
        co_await m_client.deleteResource(path);
    } catch (const HttpFailure &failure) {
        _handleError(failure);
        throw;
    }
}

QCoro::Task<> TeamApiService::deleteTeam(QString teamId)
{
    try {
        const QString path = teamPath(teamId);
        co_await m_client.deleteResource(path);
    } catch (const HttpFailure &failure) {
        _handleError(failure);
        throw;
    }
}

QCoro::Task<QList<TeamMemberModel>> TeamApiService::getTeamMembers(QString teamId)
{
    try {
        const QString path = teamPath(teamId, QStringLiteral("/members"));
        const HttpResponse response = co_await m_client.get(path);
        co_return parseList<TeamMemberModel>(response.body, QStringLiteral("members"));
    } catch (const HttpFailure &failure) {
        _handleError(failure);
        throw;
    }
}

QCoro::Task<QString> TeamApiService::regenerateInvite(QString teamId)
{
    try {
        const QString path = teamPath(teamId, QStringLiteral("/regenerate-invite"));
        // Posted with no body; the answer must be an object with a text invite_code, which is
        // returned as is.
        const HttpResponse response = co_await m_client.post(path);
        const QJsonObject body = json_fields::requireObject(response.body, QStringLiteral("the answer"));
        co_return json_fields::requireText(body, QStringLiteral("invite_code"));
    } catch (const HttpFailure &failure) {
        _handleError(failure);
        throw;
    }
}

} // namespace tandril
