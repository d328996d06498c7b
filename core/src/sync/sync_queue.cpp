/*
 * Exposes the local sync bookkeeping to the application. This covers the two outgoing queues (item
 * payloads in outbox, meta events in meta_outbox), removing entries once the backend has them, the
 * replay watermark kept in the sync_state row with id 1, and a status summary built from these.
 */
#include "history/history_engine.h"

#include "storage/database.h"

#include "tandril/failure.h"

namespace tandril::core {

// Newest first: the application posts from the last element to the first, so the oldest event goes out first and
// a clip's personal event before its team events.
QStringList HistoryEngine::pendingPayloads()
{
    QStringList payloads;
    Statement select = m_db.prepare("SELECT payload FROM outbox ORDER BY seq DESC");
    while (select.step())
        payloads.append(select.text(0));
    return payloads;
}

void HistoryEngine::markSynced(const QString &eventId)
{
    // Deleting an event id that is not queued does nothing.
    m_db.prepare("DELETE FROM outbox WHERE event_id = ?1").bind(1, eventId).run();
}

QStringList HistoryEngine::pendingMetaEvents()
{
    QStringList events;
    // Unlike pendingPayloads, meta events are listed oldest first, in ascending seq.
    Statement select = m_db.prepare("SELECT event_json FROM meta_outbox ORDER BY seq");
    while (select.step())
        events.append(select.text(0));
    return events;
}

void HistoryEngine::markMetaEventSynced(const QString &opId)
{
    m_db.prepare("DELETE FROM meta_outbox WHERE op_id = ?1").bind(1, opId).run();
}

std::int64_t HistoryEngine::watermark()
{
    Statement select = m_db.prepare("SELECT watermark FROM sync_state WHERE id = 1");
    // If the state row is missing, the watermark reads as 0.
    return select.step() ? select.integer(0) : 0;
}

void HistoryEngine::forceWatermark(const QString &eventId, std::int64_t sequence)
{
    // Unlike replay, this sets the watermark unconditionally, so it can also move it backward.
    if (sequence < 0)
        throw Failure(QStringLiteral("A sequence number cannot be negative (got %1)").arg(sequence));
    m_db.prepare("UPDATE sync_state SET watermark = ?1, last_event_id = ?2 WHERE id = 1")
        .bind(1, sequence)
        .bind(2, eventId)
        .run();
}

records::SyncStatusDto HistoryEngine::status()
{
    records::SyncStatusDto status;
    status.isEnabled = syncEnabled();
    // The queue depth is the sum of both queues; for example, 2 payloads and 3 meta events give 5.
    Statement depth = m_db.prepare("SELECT (SELECT count(*) FROM outbox) + (SELECT count(*) FROM meta_outbox)");
    depth.step();
    status.outboundQueueDepth = std::uint64_t(depth.integer(0));
    // Disabled takes precedence over a non-empty queue.
    if (!status.isEnabled)
        status.state = QStringLiteral("disabled");
    else if (status.outboundQueueDepth > 0)
        status.state = QStringLiteral("pending");
    else
        status.state = QStringLiteral("idle");
    Statement mark = m_db.prepare("SELECT watermark, last_event_id FROM sync_state WHERE id = 1");
    // The last sequence and event id are filled in only once something has been recorded: a
    // positive watermark or a stored event id.
    if (mark.step() && (mark.integer(0) > 0 || !mark.isNull(1))) {
        status.lastSequence = mark.integer(0);
        status.lastEventId = mark.optionalText(1);
    }
    return status;
}

} // namespace tandril::core
