#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tandril {

// One team as the signed-in user sees it.
struct TeamModel
{
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> inviteCode;
    QString role; // "owner", "admin" or "member"
    qint64 memberCount = 0;

    bool isOwner() const { return role == QLatin1String("owner"); }
    bool operator==(const TeamModel &) const = default;

    // Raises a ParseFailure when "team_id", "name", "owner_id" or "created_at" (an ISO-8601 date-time) is
    // missing or malformed, or another member has the wrong type.
    static TeamModel fromJson(const QJsonValue &json);
};

// One member of a team.
struct TeamMemberModel
{
    QString email;
    QString role;

    bool operator==(const TeamMemberModel &) const = default;

    // Raises a ParseFailure when "email", "user_id" or "joined_at" (an ISO-8601 date-time) is missing or malformed.
    static TeamMemberModel fromJson(const QJsonValue &json);
};

} // namespace tandril
