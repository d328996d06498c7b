#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tandril {

// Typed reads of response members. Each raises a ParseFailure naming the member when it has the wrong type.
namespace json_fields {

QJsonObject requireObject(const QJsonValue &value, const QString &what);
QString requireText(const QJsonObject &object, const QString &key);
// None when the member is missing or null.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key);

} // namespace json_fields
} // namespace tandril
