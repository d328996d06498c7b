/*
 * Keeps team names as an ordered list of identifier and name pairs, found by linear search, and
 * turns that list into and out of a JSON object text without losing member order. Writing goes
 * through OrderedJsonObject. Reading first checks the text with QJsonDocument, then takes the
 * member names in written order from a small scanner, because QJsonObject sorts its keys, and
 * fetches each value from the parsed object, turning any value that is not text into text.
 */
#include "application/team_names.h"

#include "infrastructure/api/json_body.h"

#include <tandril/failure.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace tandril {

namespace {

// The member names of a JSON object text that already parsed as an object, in the order they are written there
// (QJsonObject keeps its keys sorted).
QStringList memberNamesInOrder(const QByteArray &json)
{
    QStringList names;
    // The scan starts just past the first brace, and depth counts nesting below the top-level
    // object. Only a string at depth 0 that comes first or follows a comma is a name. Example:
    // {"a":{"b":1},"c":[2]} gives a and c, because b sits at depth 1 and the closing brace at
    // depth 0 ends the scan.
    qsizetype i = json.indexOf('{') + 1;
    int depth = 0;
    bool expectName = true;
    while (i < json.size()) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype start = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                // A backslash skips the next byte, so an escaped quote does not end the string.
                if (json.at(i) == '\\')
                    ++i;
            }
            if (depth == 0 && expectName) {
                const QByteArray quoted = json.mid(start, i - start + 1);
                // Wrapping the raw quoted name in brackets lets the JSON parser decode its
                // escapes.
                names.append(QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString());
                // A string value at depth 0 comes after the name and must not be taken as one; the
                // next comma at depth 0 arms name reading again.
                expectName = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            expectName = true;
        }
        ++i;
    }
    return names;
}

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

} // namespace

std::optional<QString> TeamNames::value(const QString &id) const
{
    for (const auto &[key, name] : m_entries) {
        if (key == id)
            return name;
    }
    return std::nullopt;
}

void TeamNames::set(const QString &id, const QString &name)
{
    for (auto &entry : m_entries) {
        if (entry.first == id) {
            entry.second = name;
            return;
        }
    }
    m_entries.append({id, name});
}

QByteArray TeamNames::toJson() const
{
    OrderedJsonObject object;
    for (const auto &[id, name] : m_entries)
        object.add(id, name);
    return object.toJson();
}

TeamNames TeamNames::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Failure(QStringLiteral("The team name cache is not a JSON object"));
    const QJsonObject object = document.object();
    TeamNames names;
    for (const QString &id : memberNamesInOrder(json))
        names.set(id, textForm(object.value(id)));
    return names;
}

} // namespace tandril
