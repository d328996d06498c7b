/*
 * Parses and validates a replay page before anything is applied. The page must be a JSON array of
 * objects, each with a whole, non-negative sequence_num and text event_id, event_type, item_id and
 * group_id. An ITEM_ADDED payload must also have a known content_type, a preview_text and a
 * created_at. The first problem throws a Failure that names the event's index, so a page is
 * accepted whole or not at all.
 */
#include "sync/replay_page.h"

#include "history/new_content.h"
#include "sync/item_added_event.h"

#include "tandril/failure.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace tandril::core {

namespace {

Failure malformed(qsizetype index, const QString &problem)
{
    // Example text: Malformed events page: event 3 has no text "item_id".
    return Failure(QStringLiteral("Malformed events page: event %1 %2").arg(index).arg(problem));
}

QString requireText(const QJsonObject &object, const char *member, qsizetype index)
{
    const QJsonValue value = object.value(QLatin1String(member));
    if (!value.isString())
        throw malformed(index, QStringLiteral("has no text \"%1\"").arg(QLatin1String(member)));
    return value.toString();
}

std::int64_t requireInteger(const QJsonObject &object, const char *member, qsizetype index)
{
    const QJsonValue value = object.value(QLatin1String(member));
    // The -1 default makes a non-number fail the range test as well. 9007199254740992 is 2^53, the
    // largest range in which every whole number is exact; 12.5 and -1 are both rejected.
    const double number = value.toDouble(-1);
    // JSON numbers arrive as doubles: accept whole, non-negative values that a double holds exactly.
    if (!value.isDouble() || number < 0 || number > 9007199254740992.0 || std::floor(number) != number)
        throw malformed(index, QStringLiteral("has no whole number \"%1\"").arg(QLatin1String(member)));
    return std::int64_t(number);
}

void checkItemAdded(const QJsonObject &payload, qsizetype index)
{
    // The type is upper-cased before the check, matching how the applier reads it.
    const QString type = requireText(payload, "content_type", index).toUpper();
    if (!isKnownContentType(type))
        throw malformed(index, QStringLiteral("has the unknown content type \"%1\"").arg(type));
    requireText(payload, "preview_text", index);
    requireText(payload, "created_at", index);
}

} // namespace

QList<ReplayEvent> parseReplayPage(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(QStringLiteral("Malformed events page: ") + error.errorString());
    if (!document.isArray())
        throw Failure(QStringLiteral("Malformed events page: not a JSON array"));

    QList<ReplayEvent> events;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array[i].isObject())
            throw malformed(i, QStringLiteral("is not an object"));
        const QJsonObject object = array[i].toObject();
        ReplayEvent event;
        event.sequence = requireInteger(object, "sequence_num", i);
        event.eventId = requireText(object, "event_id", i);
        event.eventType = requireText(object, "event_type", i);
        event.itemId = requireText(object, "item_id", i);
        event.groupId = requireText(object, "group_id", i);
        // device_id is optional; a missing or non-string value leaves it empty.
        event.deviceId = object.value(QLatin1String("device_id")).toString();
        const QJsonValue payload = object.value(QLatin1String("payload"));
        // A missing or null payload becomes an empty object; an array, string or number rejects
        // the page.
        if (!payload.isObject() && !payload.isUndefined() && !payload.isNull())
            throw malformed(i, QStringLiteral("has a \"payload\" that is not an object"));
        event.payload = payload.toObject();
        // An empty group_id is allowed and marks a personal event, but event and item ids must not
        // be empty.
        if (event.eventId.isEmpty() || event.itemId.isEmpty())
            throw malformed(i, QStringLiteral("has an empty event or item id"));
        // Only ITEM_ADDED payloads are checked further; other types, including unknown ones, pass
        // with any object payload.
        if (event.eventType == QLatin1String(itemAddedType))
            checkItemAdded(event.payload, i);
        events.append(std::move(event));
    }
    return events;
}

} // namespace tandril::core
