#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace tandril {

// A JSON object whose members are written in the order they were added (QJsonObject sorts its keys).
class OrderedJsonObject
{
public:
    OrderedJsonObject &add(const QString &key, const QJsonValue &value);
    QByteArray toJson() const;

private:
    QList<QPair<QString, QJsonValue>> m_members;
};

// Decodes a response body: JSON of any kind (object, list, text, number, ...) when it parses as JSON, the raw
// text otherwise, and null when it is empty.
QJsonValue decodeResponseBody(const QByteArray &bytes);

} // namespace tandril
