#include "startup/device_id_from_jwt.h"

#include "tandril/base64url.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tandril {

namespace {

// The payload's bytes. The token's part is read as base64 over both alphabets ("-" and "+", "_" and "/"), padded
// with "=" to a multiple of 4 or not.
std::optional<QByteArray> payloadBytes(QString part)
{
    part.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    const std::optional<std::string> bytes = base64url::decode(part.toStdString());
    if (!bytes)
        return std::nullopt;
    return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

} // namespace

std::optional<QString> _deviceIdFromJwt(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;

    const std::optional<QByteArray> decoded = payloadBytes(parts[1]);
    if (!decoded || !QByteArrayView(*decoded).isValidUtf8())
        return std::nullopt;

    QJsonParseError error{};
    const QJsonDocument payload = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !payload.isObject())
        return std::nullopt;

    const QJsonValue did = payload.object().value(QStringLiteral("did"));
    if (!did.isString())
        return std::nullopt;
    return did.toString();
}

} // namespace tandril
