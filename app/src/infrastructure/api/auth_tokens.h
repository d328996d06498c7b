#pragma once

#include <QJsonValue>
#include <QString>

namespace tandril {

// What sign-in and account creation answer.
struct AuthTokens
{
    QString accessToken;
    QString refreshToken;
    QString userId;

    // Reads "access_token", "refresh_token" and "user_id"; each must be a text. Raises a ParseFailure otherwise.
    static AuthTokens fromJson(const QJsonValue &body);
};

} // namespace tandril
