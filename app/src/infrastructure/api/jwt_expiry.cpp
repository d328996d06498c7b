#include "infrastructure/api/jwt_expiry.h"

#include <tandril/base64url.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>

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
    const QStringList pieces = token.split(QLatin1Char('.'));
    if (pieces.size() < 2)
        return std::nullopt;
    const auto payload = base64url::decode(pieces[1].toStdString());
    if (!payload)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(QByteArrayView(payload->data(), qsizetype(payload->size())));
    if (utf8.hasError())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const auto exp = integerMember(doc.object(), QStringLiteral("exp"));
    if (!exp)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*exp * 1000, Qt::UTC);
}

} // namespace tandril
