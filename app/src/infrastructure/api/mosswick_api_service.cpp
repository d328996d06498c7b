/*
 * Carries sync traffic over the shared ApiClient. Each method builds a path and a body or query,
 * awaits the client, and reduces the answer to a success flag or an event list. Any status below
 * 300 counts as success. Exceptions from the client pass through untouched.
 */
#include "infrastructure/api/mosswick_api_service.h"

#include "infrastructure/api/api_client.h"
#include "infrastructure/api/json_body.h"
#include "infrastructure/api/parse_failure.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrlQuery>

namespace tandril {

namespace {

bool isSuccess(const HttpResponse &response)
{
    return response.status < 300;
}

} // namespace

QCoro::Task<bool> MosswickApiService::ingestEvent(QString payloadJson)
{
    const QByteArray payload = payloadJson.toUtf8();
    // Parsed only to check that the payload is an object. The parsed document is discarded and the
    // original bytes are posted.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ParseFailure(QStringLiteral("The sync payload is not a JSON object"));
    // The text is sent as the core wrote it, so numbers and member order reach the backend untouched.
    const HttpResponse response = co_await m_client.post(QStringLiteral("/api/v1/clipboard/events"), payload);
    co_return isSuccess(response);
}

QCoro::Task<bool> MosswickApiService::ingestMetaEvent(QJsonObject metaEvent)
{
    // The body always carries exactly these five members, in this order, whatever order metaEvent
    // has. Any other members of metaEvent are dropped.
    OrderedJsonObject body;
    for (const char *key : {"event_id", "event_type", "item_id", "group_id", "payload"}) {
        const QString name = QLatin1String(key);
        const QJsonValue value = metaEvent.value(name);
        // A missing key is written as an explicit null so that every member is still present.
        body.add(name, value.isUndefined() ? QJsonValue() : value);
    }
    const QByteArray json = body.toJson();
    const HttpResponse response = co_await m_client.post(QStringLiteral("/api/v1/clipboard/events/meta"), json);
    co_return isSuccess(response);
}

QCoro::Task<QJsonArray> MosswickApiService::getEventsFromSequence(qint64 fromSequence)
{
    QUrlQuery query;
    // Example: fromSequence 120 gives "from_sequence=120&limit=200".
    query.addQueryItem(QStringLiteral("from_sequence"), QString::number(fromSequence));
    query.addQueryItem(QStringLiteral("limit"), QString::number(pageSize));
    const HttpResponse response = co_await m_client.get(QStringLiteral("/api/v1/sync/events"), query);
    // A non-success status gives the same empty list as an answer with no events.
    if (!isSuccess(response))
        co_return QJsonArray();
    // A body that arrived as a JSON text holding JSON is decoded once more.
    const QJsonValue body =
        response.body.isString() ? decodeResponseBody(response.body.toString().toUtf8()) : response.body;
    // A list, a plain text or null after decoding has no "events" member to read, so it also
    // yields an empty list.
    if (!body.isObject())
        co_return QJsonArray();
    const QJsonValue events = body.toObject().value(QStringLiteral("events"));
    co_return events.isArray() ? events.toArray() : QJsonArray();
}

} // namespace tandril
