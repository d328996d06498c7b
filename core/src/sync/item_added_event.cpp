/*
 * Serialises sync events to compact JSON strings. ItemAddedEvent's fields go under snake_case
 * keys, and a meta event becomes an envelope of ids and type around a caller-supplied payload
 * object.
 */
#include "sync/item_added_event.h"

#include <QJsonDocument>

namespace tandril::core {

namespace {
QJsonValue orNull(const std::optional<QString> &value)
{
    // An empty optional becomes an explicit JSON null, not a missing key, so content, file_name
    // and source_app are always present.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
} // namespace

QString ItemAddedEvent::toJson() const
{
    // QJsonObject keeps its keys sorted, so the output lists members alphabetically, not in the
    // order written here.
    return compact(QJsonObject{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("event_type"), QString::fromLatin1(itemAddedType)},
        {QStringLiteral("item_id"), itemId},
        {QStringLiteral("group_id"), groupId},
        {QStringLiteral("origin_device_id"), originDeviceId},
        {QStringLiteral("content_type"), contentType},
        {QStringLiteral("content_hash"), contentHash},
        {QStringLiteral("payload_size_bytes"), qint64(payloadSizeBytes)},
        {QStringLiteral("created_at"), createdAt},
        {QStringLiteral("preview_text"), previewText},
        {QStringLiteral("content"), orNull(content)},
        {QStringLiteral("file_name"), orNull(fileName)},
        {QStringLiteral("source_app"), orNull(sourceApp)},
    });
}

QString metaEventJson(const QString &opId,
                      const QString &eventId,
                      const QString &eventType,
                      const QString &itemId,
                      const QString &groupId,
                      const QJsonObject &payload)
{
    // The payload is nested as an object, not as a string.
    return compact(QJsonObject{
        {QStringLiteral("op_id"), opId},
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("event_type"), eventType},
        {QStringLiteral("item_id"), itemId},
        {QStringLiteral("group_id"), groupId},
        {QStringLiteral("payload"), payload},
    });
}

} // namespace tandril::core
