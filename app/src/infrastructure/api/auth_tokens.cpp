/*
 * Parses the sign-in answer into AuthTokens. It first requires an object body, then reads each
 * field in initialiser order, so the first missing or non-text field ends the parse with its
 * error.
 */
#include "infrastructure/api/auth_tokens.h"

#include "infrastructure/api/json_fields.h"

namespace tandril {

AuthTokens AuthTokens::fromJson(const QJsonValue &body)
{
    using namespace json_fields;
    const QJsonObject object = requireObject(body, QStringLiteral("the sign-in answer"));
    return AuthTokens{
        .accessToken = requireText(object, QStringLiteral("access_token")),
        .refreshToken = requireText(object, QStringLiteral("refresh_token")),
        .userId = requireText(object, QStringLiteral("user_id")),
    };
}

} // namespace tandril
