#pragma once

#include "support/stub_https_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <functional>

namespace tandril::testing {

// The backend's event endpoints as a stub handler: it takes posted sync and meta events (refusing the event ids
// in refuse, holding every post while holdPosts is set) and answers the feed with the stored events after
// "from_sequence", 200 at most, unless a test replaces the feed.
struct FakeEventBackend
{
    static inline const QString eventsPath = QStringLiteral("/api/v1/clipboard/events");
    static inline const QString metaPath = QStringLiteral("/api/v1/clipboard/events/meta");
    static inline const QString feedPath = QStringLiteral("/api/v1/sync/events");

    std::optional<StubReply> handle(const RecordedRequest &request)
    {
        if (request.path == eventsPath) {
            if (holdPosts)
                return std::nullopt;
            const QString id =
                QJsonDocument::fromJson(request.body).object().value(QStringLiteral("event_id")).toString();
            if (refuse.contains(id))
                return jsonReply(500, R"({"message":"refused"})");
            postedEventIds.append(id);
            return jsonReply(201, "{}");
        }
        if (request.path == metaPath) {
            postedMeta.append(QJsonDocument::fromJson(request.body).object());
            return jsonReply(200, "{}");
        }
        if (request.path == feedPath) {
            if (feedFailing)
                return jsonReply(503, R"({"message":"busy"})");
            const qint64 from = request.query.queryItemValue(QStringLiteral("from_sequence")).toLongLong();
            fetchedFrom.append(from);
            const QJsonArray page = feed ? feed(from) : storedAfter(from);
            return jsonReply(200, QJsonDocument(QJsonObject{{QStringLiteral("events"), page}}).toJson());
        }
        return jsonReply(404, R"({"message":"no such path"})");
    }

    QJsonArray storedAfter(qint64 from) const
    {
        QJsonArray page;
        for (const QJsonObject &event : stored) {
            if (event.value(QStringLiteral("sequence_num")).toInteger() > from && page.size() < 200)
                page.append(event);
        }
        return page;
    }

    // Stores events with the sequence numbers first..last, event ids "evt-<sequence>".
    void storeSequences(qint64 first, qint64 last)
    {
        for (qint64 sequence = first; sequence <= last; ++sequence)
            stored.append(event(sequence));
    }

    static QJsonObject event(qint64 sequence)
    {
        return QJsonObject{{QStringLiteral("sequence_num"), sequence},
                           {QStringLiteral("event_id"), QString(QStringLiteral("evt-") + QString::number(sequence))}};
    }

    QList<QJsonObject> stored;
    std::function<QJsonArray(qint64 from)> feed;
    QSet<QString> refuse;
    bool holdPosts = false;
    bool feedFailing = false;

    QStringList postedEventIds;
    QList<QJsonObject> postedMeta;
    QList<qint64> fetchedFrom;
};

} // namespace tandril::testing
