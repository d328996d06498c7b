/*
 * Changes flags on existing items, deletes them and clears the history. Each public method runs
 * its reads and writes in one transaction. For items that were synced, it also writes a meta event
 * to meta_outbox through queueMetaEvent, which then calls the queue listener. findItem and
 * requireItem decode rows through readItemRow.
 */
#include "history/history_engine.h"

#include "history/item_row.h"
#include "storage/database.h"
#include "sync/item_added_event.h"
#include "util/ids.h"

#include "tandril/failure.h"

namespace tandril::core {

namespace {

std::optional<ItemRow> findItem(Database &db, const QString &itemId)
{
    // Selects itemColumns so the row fits readItemRow.
    static const std::string sql = std::string("SELECT ") + itemColumns + " FROM items WHERE id = ?1";
    Statement select = db.prepare(sql);
    select.bind(1, itemId);
    if (!select.step())
        return std::nullopt;
    return readItemRow(select);
}

ItemRow requireItem(Database &db, const QString &itemId)
{
    std::optional<ItemRow> item = findItem(db, itemId);
    // An unknown id raises a Failure that names the id, before anything is written.
    if (!item)
        throw Failure(QStringLiteral("No history item with id %1").arg(itemId));
    return *item;
}

} // namespace

// Changes travel only while sync is on, and never for items that did not leave the device.
void HistoryEngine::queueMetaEvent(const QString &eventType,
                                   const QString &itemId,
                                   const QString &groupId,
                                   const QJsonObject &payload)
{
    // With sync off the change stays local only; no meta_outbox row is written.
    if (!syncEnabled())
        return;
    const QString opId = newId();
    // opId keys the outbox row and is also passed into the event JSON, together with a second
    // fresh id.
    m_db.prepare("INSERT INTO meta_outbox (op_id, event_json) VALUES (?1, ?2)")
        .bind(1, opId)
        .bind(2, metaEventJson(opId, newId(), eventType, itemId, groupId, payload))
        .run();
    if (m_queued)
        m_queued();
}

void HistoryEngine::setPinned(const QString &itemId, const QString &, bool pinned)
{
    m_db.transaction([&] {
        const ItemRow item = requireItem(m_db, itemId);
        m_db.prepare("UPDATE items SET is_pinned = ?2 WHERE id = ?1")
            .bind(1, itemId)
            .bind(2, std::int64_t(pinned))
            .run();
        // The flag is written even for local-only items; only the event depends on localOnly.
        if (!item.localOnly)
            queueMetaEvent(QString::fromLatin1(itemPinnedType),
                           itemId,
                           item.dto.groupId,
                           QJsonObject{{QStringLiteral("pinned"), pinned}});
    });
}

void HistoryEngine::setFavorite(const QString &itemId, const QString &, bool favorite)
{
    m_db.transaction([&] {
        const ItemRow item = requireItem(m_db, itemId);
        m_db.prepare("UPDATE items SET is_favorite = ?2 WHERE id = ?1")
            .bind(1, itemId)
            .bind(2, std::int64_t(favorite))
            .run();
        // The event's payload carries the new favourite value, as setPinned's carries the pinned
        // one.
        if (!item.localOnly)
            queueMetaEvent(QString::fromLatin1(itemFavoritedType),
                           itemId,
                           item.dto.groupId,
                           QJsonObject{{QStringLiteral("favorite"), favorite}});
    });
}

// Deleting an item that is already gone succeeds: the history is as the caller wants it.
void HistoryEngine::remove(const QString &itemId, const QString &)
{
    m_db.transaction([&] {
        const std::optional<ItemRow> item = findItem(m_db, itemId);
        // A missing item returns with no tombstone and no event.
        if (!item)
            return;
        m_db.prepare("DELETE FROM items WHERE id = ?1").bind(1, itemId).run();
        // The tombstone keeps the item's group; OR IGNORE keeps an earlier tombstone for the same
        // id instead of failing.
        m_db.prepare("INSERT OR IGNORE INTO tombstones (item_id, group_id) VALUES (?1, ?2)")
            .bind(1, itemId)
            .bind(2, item->dto.groupId)
            .run();
        if (!item->localOnly)
            queueMetaEvent(QString::fromLatin1(itemDeletedType), itemId, item->dto.groupId, QJsonObject{});
    });
}

void HistoryEngine::removePersonal(const QString &itemId, const QString &)
{
    m_db.transaction([&] {
        const std::optional<ItemRow> item = findItem(m_db, itemId);
        if (!item)
            return;
        m_db.prepare("DELETE FROM items WHERE id = ?1").bind(1, itemId).run();
        // A personal deletion writes the tombstone with group '*', while its event still names the
        // item's own group.
        m_db.prepare("INSERT OR IGNORE INTO tombstones (item_id, group_id) VALUES (?1, '*')").bind(1, itemId).run();
        if (!item->localOnly)
            queueMetaEvent(QString::fromLatin1(itemDeletedPersonalType), itemId, item->dto.groupId, QJsonObject{});
    });
}

std::uint32_t HistoryEngine::normalizePersonalGroups()
{
    const QString user = userId();
    // Without a user id nothing changes and 0 is returned.
    if (user.isEmpty())
        return 0;
    return m_db.transaction([&] {
        // Items filed under the user's own id move to the personal group ''; the return value
        // counts the rows this update changed.
        m_db.prepare("UPDATE items SET group_id = '' WHERE group_id = ?1").bind(1, user).run();
        return std::uint32_t(m_db.changes());
    });
}

void HistoryEngine::wipe()
{
    m_db.transaction([&] {
        // Besides emptying every table, this resets the sync watermark and last event id, so
        // syncing starts again from zero.
        m_db.exec("DELETE FROM items; DELETE FROM outbox; DELETE FROM meta_outbox; DELETE FROM applied_events; "
                  "DELETE FROM item_flags; DELETE FROM tombstones; DELETE FROM incoming_placeholders; "
                  "DELETE FROM transfers; UPDATE sync_state SET watermark = 0, last_event_id = NULL;");
    });
    // The hashes are cleared only after the transaction returns, so a wipe that throws leaves them
    // in place.
    m_placedHashes.clear();
}

} // namespace tandril::core
