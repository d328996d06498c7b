#include "infrastructure/api/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tandril {

namespace {

// QJsonDocument writes only objects and arrays: wrap the value in a one-element array and strip the brackets.
QByteArray encodeValue(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QJsonValue &value)
{
    m_members.append({key, value});
    return *this;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += encodeValue(m_members[i].first);
        out += ':';
        out += encodeValue(m_members[i].second);
    }
    out += '}';
    return out;
}

QJsonValue decodeResponseBody(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return QJsonValue();
    // Wrapping in an array lets the parser accept a bare text or number as well as objects and lists.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
        return doc.array().first();
    return QJsonValue(QString::fromUtf8(bytes));
}

} // namespace tandril
