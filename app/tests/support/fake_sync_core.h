/*
 * An in-memory sync core for tests. The getters read public fields that a test sets. Each mutating
 * call appends its arguments to a matching log list and also changes state the way the core would.
 * Failures are injected per call: statusFailure makes getStatus throw and pendingFailure makes
 * getPendingSyncPayloads throw. eventIdIn pulls the event id out of a raw payload string, so
 * marking can drop the right payload without parsing it as JSON.
 */
#pragma once

#include "application/sync_core.h"

#include <tandril/failure.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace tandril::testing {

// The sync engine's core operations kept in memory, behaving as the core does: marking removes a payload or
// meta event from its queue, and applying a page moves the watermark up to the page's highest sequence.
class FakeSyncCore : public SyncCore
{
public:
    void setSyncEnabled(bool enabled) override
    {
        syncEnabledCalls.append(enabled);
        // Also updates the status, so a later getStatus reports the new setting.
        status.isEnabled = enabled;
    }
    SyncStatus getStatus() override
    {
        if (statusFailure)
            throw Failure(*statusFailure);
        return status;
    }
    std::int64_t getSyncWatermark() override { return watermark; }
    void forceSetWatermark(const QString &eventId, std::int64_t sequence) override
    {
        forcedWatermarks.append({eventId, sequence});
        // Unlike applying a page, forcing can move the watermark down as well as up.
        watermark = sequence;
    }
    QStringList getPendingSyncPayloads(const QString &deviceId) override
    {
        // The read is logged before any failure is thrown, so a failed read still counts.
        payloadReads.append(deviceId);
        if (pendingFailure)
            throw Failure(*pendingFailure);
        return pendingPayloads;
    }
    void markItemSynced(const QString &eventId) override
    {
        markedEvents.append(eventId);
        // A payload with no event_id yields an empty id, so such payloads are removed only when an
        // empty id is marked.
        pendingPayloads.removeIf([&](const QString &payload) { return eventIdIn(payload) == eventId; });
    }
    QStringList getPendingMetaEvents() override { return pendingMetaEvents; }
    void markMetaEventSynced(const QString &opId) override
    {
        markedMetaEvents.append(opId);
        pendingMetaEvents.removeIf([&](const QString &event) {
            // A meta event that isn't a JSON object parses to an empty object, so its op_id reads
            // as an empty string.
            return QJsonDocument::fromJson(event.toUtf8()).object().value(QStringLiteral("op_id")).toString() == opId;
        });
    }
    std::uint32_t applyReplayEvents(const QString &eventsJson) override
    {
        const QJsonArray events = QJsonDocument::fromJson(eventsJson.toUtf8()).array();
        appliedPages.append(events);
        for (const QJsonValue &event : events)
            watermark =
                std::max<std::int64_t>(watermark, event.toObject().value(QStringLiteral("sequence_num")).toInteger());
        // Counts every array element, whether or not it has a sequence. Input that isn't a JSON
        // array parses to an empty array and returns 0.
        return std::uint32_t(events.size());
    }

    static QString eventIdIn(const QString &payload)
    {
        static const QRegularExpression pattern(QStringLiteral("\"event_id\"\\s*:\\s*\"([^\"]+)\""));
        return pattern.match(payload).captured(1);
    }

    SyncStatus status;
    std::optional<QString> statusFailure;
    std::int64_t watermark = 0;
    QStringList pendingPayloads;
    std::optional<QString> pendingFailure;
    QStringList pendingMetaEvents;

    QList<bool> syncEnabledCalls;
    QList<QPair<QString, std::int64_t>> forcedWatermarks;
    QStringList payloadReads;
    QStringList markedEvents;
    QStringList markedMetaEvents;
    QList<QJsonArray> appliedPages;
};

} // namespace tandril::testing
