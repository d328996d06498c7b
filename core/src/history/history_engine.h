#pragma once

#include "history/new_content.h"

#include "tandril/wire/records.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>

namespace tandril::core {

class Clock;
class Database;
class SettingsStore;

// The local history and everything that keeps it in step with other devices: adding and capturing items, the
// reads, flag changes and deletions with the meta events they queue, the outgoing queues and the replay of remote
// events. Not thread-safe: its owner serialises calls. Every change of several rows runs in one transaction.
class HistoryEngine
{
public:
    HistoryEngine(Database &db, SettingsStore &settings, const Clock &clock);

    // Called whenever an event or change is queued, before the caller's transaction ends (the caller's lock is
    // still held): the live connection sends it on as soon as it can read it.
    void setQueueListener(std::function<void()> listener) { m_queued = std::move(listener); }

    // --- adding (history_engine.cpp)
    struct AddResult
    {
        QString itemId;
        bool created = false;
    };
    // Adds content from this device. Content equal to the newest item, or to an item another device sent, gives
    // back that item instead of a new one (and queues nothing).
    // A new item takes newItemId when one is given.
    AddResult add(const NewContent &content, const QString &originDeviceId, const QString &newItemId = {});
    // Adds an image or file whose content is already in object storage (its previewText is the link) and queues it
    // like text at once (core/src/transfers/uploaded_item.cpp).
    AddResult addUploaded(const NewContent &content, const QString &originDeviceId, const QString &newItemId = {});
    // Before an upload of content with this hash: the id its item will have (give it to addUploaded), and the
    // scopes its events will go to, none when no event will follow (sync off, or the content already has a
    // synced item).
    struct UploadReservation
    {
        QString itemId;
        QStringList groupIds;
    };
    UploadReservation reserveUpload(const QString &contentHash, const QString &originDeviceId);
    // Remembers content the core itself put on the clipboard from another device's item, so capturing it again
    // adds nothing.
    void notePlacedOnClipboard(const QByteArray &content);

    // --- reads (history_reads.cpp)
    QList<records::ClipboardItemDto> history(std::int64_t limit, std::int64_t offset);
    QList<records::ClipboardItemDto>
    historyByGroups(const QStringList &groupIds, std::int64_t limit, std::int64_t offset);
    QList<records::IncomingPlaceholderDto> incomingPlaceholders();
    QList<records::TransferProgressDto> transfers();

    // --- changes to existing items (item_changes.cpp)
    void setPinned(const QString &itemId, const QString &deviceId, bool pinned);
    void setFavorite(const QString &itemId, const QString &deviceId, bool favorite);
    void remove(const QString &itemId, const QString &deviceId);
    void removePersonal(const QString &itemId, const QString &deviceId);
    std::uint32_t normalizePersonalGroups();
    void wipe();

    // --- outgoing queues and status (sync_queue.cpp)
    QStringList pendingPayloads();
    void markSynced(const QString &eventId);
    QStringList pendingMetaEvents();
    void markMetaEventSynced(const QString &opId);
    std::int64_t watermark();
    void forceWatermark(const QString &eventId, std::int64_t sequence);
    records::SyncStatusDto status();

    // --- incoming (replay_applier.cpp)
    std::uint32_t applyReplayEvents(const QString &eventsJson);

    // Largest text that is synced; longer text items stay on the device.
    static constexpr qsizetype MaxSyncedTextBytes = 1024 * 1024;
    static constexpr int DefaultRetainedItems = 1000;

private:
    bool syncEnabled();
    QStringList activeGroups();
    QString userId();
    void queueItemEvents(const QString &itemId, const QStringList &groups);
    // Content lives apart from the item's row (see the schema's version 5); nothing is stored for none.
    void storeContent(const QString &itemId, const QByteArray &content);
    void
    queueMetaEvent(const QString &eventType, const QString &itemId, const QString &groupId, const QJsonObject &payload);
    void enforceRetention();
    std::int64_t nextCreationTime(const QString &originDeviceId);
    std::optional<QString> existingItemFor(const QString &hash, const QString &originDeviceId);

    Database &m_db;
    SettingsStore &m_settings;
    const Clock &m_clock;
    // Hashes of content placed on the clipboard from other devices' items, newest last.
    QStringList m_placedHashes;
    std::function<void()> m_queued;
};

} // namespace tandril::core
