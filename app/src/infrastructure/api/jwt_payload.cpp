/*
 * Takes the claims object of a token by decoding its second dot-separated piece and parsing it as
 * JSON. Returns none at the first step that fails.
 */
#include "infrastructure/api/jwt_payload.h"

#include <tandril/base64url.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QStringList>

namespace tandril {

std::optional<QJsonObject> jwtPayload(const QString &token)
{
    const QStringList pieces = token.split(QLatin1Char('.'));
    // Only a first dot is required: "a.b" is enough, and a third piece is never looked at.
    if (pieces.size() < 2)
        return std::nullopt;
    QString piece = pieces[1];
    // Maps the standard alphabet onto the URL-safe one, so a single decoder handles both.
    piece.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    const std::optional<std::string> bytes = base64url::decode(piece.toStdString());
    if (!bytes)
        return std::nullopt;
    const QByteArray json(bytes->data(), qsizetype(bytes->size()));
    // Non-UTF-8 bytes are turned away before the JSON parser sees them.
    if (!QByteArrayView(json).isValidUtf8())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace tandril
