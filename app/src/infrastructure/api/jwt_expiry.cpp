#include "infrastructure/api/jwt_expiry.h"

#include "infrastructure/api/jwt_payload.h"

#include <QJsonValue>

#include <cmath>

namespace tandril {

namespace {

std::optional<qint64> integerMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Seconds beyond this range do not fit a date, and a fractional "exp" is not an integer.
    constexpr double limit = 1e15;
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > limit)
        return std::nullopt;
    return value.toInteger();
}

} // namespace

std::optional<QDateTime> _jwtExpiry(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> payload = jwtPayload(token);
    if (!payload)
        return std::nullopt;
    const auto exp = integerMember(*payload, QStringLiteral("exp"));
    if (!exp)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*exp * 1000, Qt::UTC);
}

} // namespace tandril
