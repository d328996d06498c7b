#include "history/history_engine.h"

#include "storage/database.h"
#include "util/ids.h"

namespace tandril::core {

HistoryEngine::AddResult
HistoryEngine::addUploaded(const NewContent &content, const QString &originDeviceId, const QString &newItemId)
{
    return m_db.transaction([&] {
        const AddResult result = add(content, originDeviceId, newItemId);
        // add() holds binary content back until its upload is done, and gives back an item captured earlier with
        // the same content; either way the upload is done now and the item carries the link.
        m_db.prepare("UPDATE items SET preview_text = ?2, awaiting_upload = 0 WHERE id = ?1 AND awaiting_upload = 1")
            .bind(1, result.itemId)
            .bind(2, content.previewText)
            .run();
        if (m_db.changes() > 0) {
            queueItemEvents(result.itemId, QStringList{QString()} + activeGroups());
            return result;
        }
        // An item captured while sync was off waits for nothing and has no link yet: it shows the link from now
        // on, and still stays on this device. An item that already has a link keeps it.
        m_db.prepare("UPDATE items SET preview_text = ?2 WHERE id = ?1 AND preview_text = ''")
            .bind(1, result.itemId)
            .bind(2, content.previewText)
            .run();
        return result;
    });
}

HistoryEngine::UploadReservation HistoryEngine::reserveUpload(const QString &contentHash, const QString &originDeviceId)
{
    UploadReservation reserved;
    const std::optional<QString> existing = existingItemFor(contentHash, originDeviceId);
    if (existing && existing->isEmpty())
        return reserved; // content placed here from another device: nothing new will be queued
    if (existing) {
        reserved.itemId = *existing;
        Statement awaiting = m_db.prepare("SELECT awaiting_upload FROM items WHERE id = ?1");
        awaiting.bind(1, reserved.itemId);
        if (!awaiting.step() || awaiting.integer(0) == 0)
            return reserved;
    } else {
        reserved.itemId = newId();
    }
    if (syncEnabled())
        reserved.groupIds = QStringList{QString()} + activeGroups();
    return reserved;
}

} // namespace tandril::core
