/*
 * Adds new content to the local history and queues it for other devices. add validates the
 * content, then in one database transaction looks for an item the content duplicates, inserts the
 * row and its content, writes one outbox event per scope for synced text, and trims old items. The
 * private helpers read settings, the clock and the database inside that same transaction.
 * notePlacedOnClipboard fills the hash list that existingItemFor checks, and the queue listener is
 * called after outbox rows are written.
 */
#include "history/history_engine.h"

#include "history/item_row.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "storage/database.h"
#include "sync/item_added_event.h"
#include "util/clock.h"
#include "util/ids.h"

#include "tandril/failure.h"

namespace tandril::core {

namespace {
// Bounds m_placedHashes; the oldest hashes are dropped first.
constexpr qsizetype MaxPlacedHashes = 32;
}

HistoryEngine::HistoryEngine(Database &db, SettingsStore &settings, const Clock &clock)
    : m_db(db), m_settings(settings), m_clock(clock)
{}

bool HistoryEngine::syncEnabled()
{
    // Sync counts as on unless the stored value is exactly "false", so a missing setting also
    // means on.
    return m_settings.get(QString::fromLatin1(keys::syncEnabled)) != QStringLiteral("false");
}

QStringList HistoryEngine::activeGroups()
{
    QStringList groups;
    const QString joined = m_settings.get(QString::fromLatin1(keys::activeGroupIds)).value_or(QString());
    // Empty parts and repeats are dropped while first-seen order is kept: "a,,b,a" gives a and b.
    for (const QString &group : joined.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!groups.contains(group))
            groups.append(group);
    }
    return groups;
}

QString HistoryEngine::userId()
{
    return m_settings.get(QString::fromLatin1(keys::userId)).value_or(QString());
}

// Items are ordered by creation time on every device alike (ties broken by id), so two items added here in the
// same millisecond still keep the order they were added in.
std::int64_t HistoryEngine::nextCreationTime(const QString &originDeviceId)
{
    Statement newest = m_db.prepare("SELECT max(created_at_ms) FROM items WHERE origin_device_id = ?1");
    newest.bind(1, originDeviceId);
    const std::int64_t now = m_clock.nowMs();
    // The result is never before the device's newest item plus one. With the clock at 1000 and a
    // newest item at 1000 it gives 1001; with a newest item at 500 it gives 1000; with no items
    // (max is NULL) it gives the clock's time.
    return newest.step() && !newest.isNull(0) ? std::max(now, newest.integer(0) + 1) : now;
}

void HistoryEngine::notePlacedOnClipboard(const QByteArray &content)
{
    // Duplicates are kept; when the 33rd hash comes in, the oldest is removed so the list holds
    // 32.
    m_placedHashes.append(contentHash(content));
    if (m_placedHashes.size() > MaxPlacedHashes)
        m_placedHashes.removeFirst();
}

// The item that content with this hash duplicates, if any: the newest item, an item another device sent (the
// application places those on the clipboard), or content the core placed itself.
std::optional<QString> HistoryEngine::existingItemFor(const QString &hash, const QString &originDeviceId)
{
    {
        // Only the single newest item is compared, so content equal to an older item from this
        // device becomes a new item.
        Statement newest = m_db.prepare("SELECT id, content_hash FROM items ORDER BY created_at_ms DESC, id DESC "
                                        "LIMIT 1");
        if (newest.step() && newest.text(1) == hash)
            return newest.text(0);
    }
    {
        // Any item with this hash from a device other than originDeviceId counts, however old.
        Statement fromElsewhere =
            m_db.prepare("SELECT id FROM items WHERE content_hash = ?1 AND origin_device_id <> ?2 LIMIT 1");
        fromElsewhere.bind(1, hash).bind(2, originDeviceId);
        if (fromElsewhere.step())
            return fromElsewhere.text(0);
    }
    // Content the core placed itself matches without any row, so add returns an empty id with
    // created false.
    if (m_placedHashes.contains(hash))
        return QString();
    return std::nullopt;
}

HistoryEngine::AddResult
HistoryEngine::add(const NewContent &content, const QString &originDeviceId, const QString &newItemId)
{
    // The exact, case-sensitive check runs before the transaction opens, so rejected content
    // touches no rows.
    if (!isKnownContentType(content.contentType))
        throw Failure(QStringLiteral("Unknown content type \"%1\"").arg(content.contentType));
    if (content.content.isEmpty())
        throw Failure(QStringLiteral("Nothing to add: the content is empty"));
    const QString hash = contentHash(content.content);

    return m_db.transaction([&]() -> AddResult {
        // The duplicate checks share the insert's transaction, so the check and the write are
        // committed or rolled back together.
        if (const std::optional<QString> existing = existingItemFor(hash, originDeviceId))
            return {*existing, false};
        // A given id that already exists is returned with created false, so repeating an add with
        // the same newItemId creates one item.
        if (!newItemId.isEmpty()) {
            Statement known = m_db.prepare("SELECT 1 FROM items WHERE id = ?1");
            if (known.bind(1, newItemId).step())
                return {newItemId, false};
        }

        const bool isText = isTextContentType(content.contentType);
        const bool sync = syncEnabled();
        // Text over MaxSyncedTextBytes (1 MiB) stays local even with sync on: 2,000,000 bytes of
        // TEXT is local only. The size of images and files does not count here.
        const bool localOnly = !sync || (isText && content.content.size() > MaxSyncedTextBytes);
        const std::int64_t now = nextCreationTime(originDeviceId);
        const QString id = newItemId.isEmpty() ? newId() : newItemId;
        // New items start in the personal group ''. awaiting_upload is set only for synced images
        // and files, whose events wait for their upload.
        m_db.prepare("INSERT INTO items (id, content_type, content_hash, payload_size_bytes, preview_text, "
                     "file_name, origin_device_id, source_app, created_at, created_at_ms, group_id, local_only, "
                     "awaiting_upload) VALUES (?1, ?2, ?3, ?5, ?6, ?7, ?8, ?9, ?10, ?11, '', ?12, ?13)")
            .bind(1, id)
            .bind(2, content.contentType)
            .bind(3, hash)
            .bind(5, std::int64_t(content.content.size()))
            .bind(6, content.previewText)
            .bind(7, content.fileName)
            .bind(8, originDeviceId)
            .bind(9, content.sourceApp)
            .bind(10, isoTime(now))
            .bind(11, now)
            .bind(12, std::int64_t(localOnly))
            .bind(13, std::int64_t(!isText && !localOnly))
            .run();
        // The content row is written after the item row and keyed by its id.
        storeContent(id, content.content);
        // Images and files are announced once their content is uploaded, since their preview is the link.
        if (isText && !localOnly)
            queueItemEvents(id, QStringList{QString()} + activeGroups());
        enforceRetention();
        return {id, true};
    });
}

void HistoryEngine::storeContent(const QString &itemId, const QByteArray &content)
{
    if (content.isEmpty())
        return;
    m_db.prepare("INSERT INTO item_contents (item_id, content) VALUES (?1, ?2)").bind(1, itemId).bind(2, content).run();
}

void HistoryEngine::queueItemEvents(const QString &itemId, const QStringList &groups)
{
    // The subquery fetches the stored content, or NULL when none was stored.
    Statement select = m_db.prepare("SELECT id, content_type, content_hash, "
                                    "(SELECT content FROM item_contents WHERE item_id = items.id), "
                                    "payload_size_bytes, preview_text, file_name, origin_device_id, source_app, "
                                    "created_at FROM items WHERE id = ?1");
    select.bind(1, itemId);
    // An item that is not found queues nothing and does not call the listener.
    if (!select.step())
        return;
    ItemAddedEvent event;
    event.itemId = select.text(0);
    event.contentType = select.text(1);
    event.contentHash = select.text(2);
    // Only HTML and RICH_TEXT carry their content in the event; other types send the hash, preview
    // and metadata alone.
    if (event.contentType == QLatin1String("HTML") || event.contentType == QLatin1String("RICH_TEXT"))
        event.content = QString::fromUtf8(select.blob(3));
    event.payloadSizeBytes = select.integer(4);
    event.previewText = select.text(5);
    event.fileName = select.optionalText(6);
    event.originDeviceId = select.text(7);
    event.sourceApp = select.optionalText(8);
    event.createdAt = select.text(9);
    for (const QString &group : groups) {
        // Each scope gets a fresh event id and its own outbox row; all other fields are shared.
        event.eventId = newId();
        event.groupId = group;
        m_db.prepare("INSERT INTO outbox (event_id, item_id, payload) VALUES (?1, ?2, ?3)")
            .bind(1, event.eventId)
            .bind(2, itemId)
            .bind(3, event.toJson())
            .run();
    }
    // The listener runs once per call, not once per row, and only when at least one row was
    // queued.
    if (m_queued && !groups.isEmpty())
        m_queued();
}

void HistoryEngine::enforceRetention()
{
    bool ok = false;
    // A missing, non-numeric, zero or negative setting falls back to DefaultRetainedItems (1000).
    int limit = m_settings.get(QString::fromLatin1(keys::historyMaxItems)).value_or(QString()).toInt(&ok);
    if (!ok || limit <= 0)
        limit = DefaultRetainedItems;
    // Pinned and favourite items are never deleted and do not count towards the limit. With a
    // limit of 1000 and 1005 other items, the 5 oldest by created_at_ms, then id, are deleted;
    // LIMIT -1 sets no upper bound in SQLite.
    m_db.prepare("DELETE FROM items WHERE id IN (SELECT id FROM items WHERE is_pinned = 0 AND is_favorite = 0 "
                 "ORDER BY created_at_ms DESC, id DESC LIMIT -1 OFFSET ?1)")
        .bind(1, std::int64_t(limit))
        .run();
}

} // namespace tandril::core
