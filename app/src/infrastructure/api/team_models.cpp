/*
 * Builds the team and team-member models from JSON objects, failing with ParseFailure on a missing
 * or wrongly typed member.
 */
#include "infrastructure/api/team_models.h"

#include "infrastructure/api/iso_date_time.h"
#include "infrastructure/api/json_fields.h"
#include "infrastructure/api/parse_failure.h"

namespace tandril {

namespace {

using namespace json_fields;

// Checks that the member is text that parses as an ISO date-time; the parsed value is discarded.
void requireDateTime(const QJsonObject &object, const QString &key)
{
    if (!parseIsoDateTime(requireText(object, key)))
        throw ParseFailure(QStringLiteral("Unexpected response: \"") + key + QStringLiteral("\" is not a date-time"));
}

} // namespace

TeamModel TeamModel::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireObject(json, QStringLiteral("a team"));
    // Members are read in the written order, so the first missing one is the one reported; role
    // falls back to "member" and memberCount to 0 when absent.
    TeamModel team{
        .id = requireText(object, QStringLiteral("team_id")),
        .name = requireText(object, QStringLiteral("name")),
        .description = optionalText(object, QStringLiteral("description")),
        .inviteCode = optionalText(object, QStringLiteral("invite_code")),
        .role = optionalText(object, QStringLiteral("role")).value_or(QStringLiteral("member")),
        .memberCount = optionalInteger(object, QStringLiteral("member_count")).value_or(0),
    };
    // owner_id and created_at are validated but not kept in the model.
    requireText(object, QStringLiteral("owner_id"));
    requireDateTime(object, QStringLiteral("created_at"));
    return team;
}

TeamMemberModel TeamMemberModel::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireObject(json, QStringLiteral("a team member"));
    TeamMemberModel member{
        .email = requireText(object, QStringLiteral("email")),
        .role = optionalText(object, QStringLiteral("role")).value_or(QStringLiteral("member")),
    };
    // As with teams, user_id and joined_at must be present and well formed but are not stored.
    requireText(object, QStringLiteral("user_id"));
    requireDateTime(object, QStringLiteral("joined_at"));
    return member;
}

} // namespace tandril
