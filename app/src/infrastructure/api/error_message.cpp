/*
 * Turns a caught exception into display text by testing its dynamic type, most specific first:
 * HttpFailure before its base Failure, then any std::exception through what().
 */
#include "infrastructure/api/error_message.h"

#include "infrastructure/api/http_failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tandril {

namespace {

std::optional<QString> bodyMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonValue message = body.toObject().value(QStringLiteral("message"));
    // A missing or null message falls through to the description. Other values are rendered as
    // text: 404 gives "404", true gives "true", and an object or array gives compact JSON.
    if (message.isUndefined() || message.isNull())
        return std::nullopt;
    if (message.isString())
        return message.toString();
    if (message.isBool())
        return message.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (message.isDouble())
        return QString::number(message.toDouble());
    const QJsonDocument doc = message.isObject() ? QJsonDocument(message.toObject()) : QJsonDocument(message.toArray());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

QString errorMessageFor(const std::exception &failure)
{
    if (const auto *http = dynamic_cast<const HttpFailure *>(&failure)) {
        if (const auto message = bodyMessage(http->body()))
            return *message;
        if (!http->description().isEmpty())
            return http->description();
        return QStringLiteral("Network error");
    }
    if (const auto *ownFailure = dynamic_cast<const Failure *>(&failure))
        return ownFailure->text();
    return QString::fromUtf8(failure.what());
}

} // namespace tandril
