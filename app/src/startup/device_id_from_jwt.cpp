/*
 * Reads the "did" claim from a token's decoded payload; no payload, or a claim that is not a
 * string (a number, say), gives none.
 */
#include "startup/device_id_from_jwt.h"

#include "infrastructure/api/jwt_payload.h"

namespace tandril {

std::optional<QString> _deviceIdFromJwt(const QString &token)
{
    const std::optional<QJsonObject> payload = jwtPayload(token);
    if (!payload)
        return std::nullopt;
    const QJsonValue did = payload->value(QStringLiteral("did"));
    if (!did.isString())
        return std::nullopt;
    return did.toString();
}

} // namespace tandril
