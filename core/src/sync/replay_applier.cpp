/*
 * Applies a parsed page of backend events to the local history inside one database transaction.
 * Each event id is first recorded in applied_events, so a repeated event is skipped; the event's
 * type then selects an insert, a flag update or a delete. Flags that arrive before their item wait
 * in item_flags and are copied onto the row when it appears. Deletions leave tombstones that stop
 * a later ITEM_ADDED of the same item and scope from re-creating it. The watermark only moves
 * forward, to the highest sequence number on the page, and retention runs last.
 */
#include "history/history_engine.h"

#include "storage/database.h"
#include "sync/item_added_event.h"
#include "sync/replay_page.h"
#include "util/clock.h"

#include <QDateTime>

namespace tandril::core {

namespace {

bool alreadyApplied(Database &db, const QString &eventId)
{
    // The id is recorded before the event is applied; changes() is 0 only when the insert was
    // ignored because the id was already there.
    Statement insert = db.prepare("INSERT OR IGNORE INTO applied_events (event_id) VALUES (?1)");
    insert.bind(1, eventId).run();
    return db.changes() == 0;
}

bool isTombstoned(Database &db, const QString &itemId, const QString &groupId)
{
    // A "*" tombstone, left by ITEM_DELETED_PERSONAL, blocks the item in every group.
    Statement select = db.prepare("SELECT 1 FROM tombstones WHERE item_id = ?1 AND (group_id = ?2 OR group_id = '*')");
    select.bind(1, itemId).bind(2, groupId);
    return select.step();
}

std::optional<QString> optionalText(const QJsonObject &object, const char *member)
{
    const QJsonValue value = object.value(QLatin1String(member));
    // A missing, null or non-string member gives nullopt, which binds as NULL.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Flags set by replayed events before the item itself arrived.
void applyStoredFlags(Database &db, const QString &itemId)
{
    // coalesce keeps the item's current value when there is no item_flags row or when that column
    // was never set. After only a pin event, for example, is_favorite stays as it was.
    db.prepare("UPDATE items SET "
               "is_pinned = coalesce((SELECT pinned FROM item_flags WHERE item_id = ?1), is_pinned), "
               "is_favorite = coalesce((SELECT favorite FROM item_flags WHERE item_id = ?1), is_favorite) "
               "WHERE id = ?1")
        .bind(1, itemId)
        .run();
}

void applyItemAdded(Database &db, const Clock &clock, const ReplayEvent &event)
{
    // A tombstoned item is not recreated, but the event still counts as applied.
    if (isTombstoned(db, event.itemId, event.groupId))
        return;
    {
        Statement existing = db.prepare("SELECT group_id FROM items WHERE id = ?1");
        existing.bind(1, event.itemId);
        // A row with this id already exists. The only change made is to turn a team copy into the
        // personal copy; any other duplicate is ignored.
        if (existing.step()) {
            // One item per id: the personal copy wins over a team copy of the same clip.
            if (event.groupId.isEmpty() && !existing.text(0).isEmpty())
                db.prepare("UPDATE items SET group_id = '' WHERE id = ?1").bind(1, event.itemId).run();
            return;
        }
    }
    const QJsonObject &p = event.payload;
    // Upper-casing makes "text" and "TEXT" the same type; parseReplayPage checked the type the
    // same way.
    const QString contentType = p.value(QLatin1String("content_type")).toString().toUpper();
    const QString preview = p.value(QLatin1String("preview_text")).toString();
    const std::optional<QString> markup = optionalText(p, "content");
    // For types that isTextContentType accepts, the stored bytes are the content member if
    // present, else preview_text. Other types store no bytes here.
    const QByteArray content = isTextContentType(contentType) ? (markup ? *markup : preview).toUtf8() : QByteArray();
    const QString createdAt = p.value(QLatin1String("created_at")).toString();
    const QDateTime created = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    // An unparseable created_at falls back to the clock's current time for sorting, while the
    // original string is still stored.
    const std::int64_t createdMs = created.isValid() ? created.toMSecsSinceEpoch() : clock.nowMs();
    // Without a payload hash, the hash is computed over the bytes above, which are empty for
    // non-text types.
    const QString hash = optionalText(p, "content_hash").value_or(contentHash(content));
    // When payload_size_bytes is absent or not a number, the size defaults to the stored byte
    // count. The double is truncated to an integer when bound.
    const double size = p.value(QLatin1String("payload_size_bytes")).toDouble(double(content.size()));
    // The payload's origin_device_id wins; otherwise the event's device_id is used, which may be
    // empty.
    const QString origin = optionalText(p, "origin_device_id").value_or(event.deviceId);

    db.prepare("INSERT INTO items (id, content_type, content_hash, payload_size_bytes, preview_text, "
               "file_name, origin_device_id, source_app, created_at, created_at_ms, group_id) "
               "VALUES (?1, ?2, ?3, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
        .bind(1, event.itemId)
        .bind(2, contentType)
        .bind(3, hash)
        .bind(5, std::int64_t(size))
        .bind(6, preview)
        .bind(7, optionalText(p, "file_name"))
        .bind(8, origin)
        .bind(9, optionalText(p, "source_app"))
        .bind(10, createdAt)
        .bind(11, createdMs)
        .bind(12, event.groupId)
        .run();
    // No item_contents row is written when there are no bytes.
    if (!content.isEmpty()) {
        db.prepare("INSERT INTO item_contents (item_id, content) VALUES (?1, ?2)")
            .bind(1, event.itemId)
            .bind(2, content)
            .run();
    }
    // Flags that were replayed before this item arrived are applied now. The item's placeholder
    // row is then removed.
    applyStoredFlags(db, event.itemId);
    db.prepare("DELETE FROM incoming_placeholders WHERE item_id = ?1").bind(1, event.itemId).run();
}

// A flag takes the value of the event with the highest sequence number that set it, whatever the order of arrival.
void applyFlag(Database &db, const ReplayEvent &event, bool pinnedFlag)
{
    // A missing or non-boolean member reads as false.
    const bool value = event.payload.value(pinnedFlag ? QLatin1String("pinned") : QLatin1String("favorite")).toBool();
    if (pinnedFlag) {
        // If pinned_seq is 7 and an event with sequence 5 arrives, the WHERE fails and nothing
        // changes; sequence 9 overwrites it. The same rule holds for favorites below.
        db.prepare("INSERT INTO item_flags (item_id, pinned, pinned_seq) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (item_id) DO UPDATE SET pinned = excluded.pinned, pinned_seq = excluded.pinned_seq "
                   "WHERE excluded.pinned_seq > item_flags.pinned_seq")
            .bind(1, event.itemId)
            .bind(2, std::int64_t(value))
            .bind(3, event.sequence)
            .run();
    } else {
        db.prepare("INSERT INTO item_flags (item_id, favorite, favorite_seq) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (item_id) DO UPDATE SET favorite = excluded.favorite, "
                   "favorite_seq = excluded.favorite_seq WHERE excluded.favorite_seq > item_flags.favorite_seq")
            .bind(1, event.itemId)
            .bind(2, std::int64_t(value))
            .bind(3, event.sequence)
            .run();
    }
    // This updates the item if it exists; otherwise the value waits in item_flags until its
    // ITEM_ADDED arrives.
    applyStoredFlags(db, event.itemId);
}

void applyDeleted(Database &db, const ReplayEvent &event, bool everyScope)
{
    // A personal delete removes every row with this id. A regular delete only removes the row in
    // the event's group.
    const QString scope = everyScope ? QStringLiteral("*") : event.groupId;
    if (everyScope)
        db.prepare("DELETE FROM items WHERE id = ?1").bind(1, event.itemId).run();
    else
        db.prepare("DELETE FROM items WHERE id = ?1 AND group_id = ?2").bind(1, event.itemId).bind(2, scope).run();
    // INSERT OR IGNORE lets a repeated deletion of the same item and scope pass silently.
    db.prepare("INSERT OR IGNORE INTO tombstones (item_id, group_id) VALUES (?1, ?2)")
        .bind(1, event.itemId)
        .bind(2, scope)
        .run();
}

} // namespace

std::uint32_t HistoryEngine::applyReplayEvents(const QString &eventsJson)
{
    const QList<ReplayEvent> events = parseReplayPage(eventsJson);
    // Every write, including the applied_events marks and the watermark, happens inside this
    // single transaction.
    return m_db.transaction([&] {
        std::uint32_t applied = 0;
        const ReplayEvent *highest = nullptr;
        for (const ReplayEvent &event : events) {
            // The highest event is tracked before the duplicate check, so a page of
            // already-applied events still advances the watermark.
            if (!highest || event.sequence > highest->sequence)
                highest = &event;
            if (alreadyApplied(m_db, event.eventId))
                continue;
            const QString &type = event.eventType;
            if (type == QLatin1String(itemAddedType))
                applyItemAdded(m_db, m_clock, event);
            else if (type == QLatin1String(itemPinnedType))
                applyFlag(m_db, event, true);
            else if (type == QLatin1String(itemFavoritedType))
                applyFlag(m_db, event, false);
            else if (type == QLatin1String(itemDeletedType))
                applyDeleted(m_db, event, false);
            else if (type == QLatin1String(itemDeletedPersonalType))
                applyDeleted(m_db, event, true);
            else
                continue;
            // Only events of a known type that were not applied before are counted.
            ++applied;
        }
        // "watermark < ?1" keeps it monotonic: with the watermark at 50, a page whose highest
        // sequence is 40 changes nothing.
        if (highest)
            m_db.prepare("UPDATE sync_state SET watermark = ?1, last_event_id = ?2 WHERE id = 1 AND watermark < ?1")
                .bind(1, highest->sequence)
                .bind(2, highest->eventId)
                .run();
        // Retention runs within the same transaction, after the page's items are inserted.
        enforceRetention();
        return applied;
    });
}

} // namespace tandril::core
