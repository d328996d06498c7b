#include "startup/device_id_from_jwt.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tandril {

namespace {

// base64url to standard base64, padded with "=" to a multiple of 4.
QByteArray toPaddedBase64(QString part)
{
    part.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (part.size() % 4 != 0)
        part.append(QLatin1Char('='));
    return part.toLatin1();
}

} // namespace

std::optional<QString> _deviceIdFromJwt(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;

    const auto decoded =
        QByteArray::fromBase64Encoding(toPaddedBase64(parts[1]), QByteArray::AbortOnBase64DecodingErrors);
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
