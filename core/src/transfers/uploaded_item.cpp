#include "history/history_engine.h"

#include "storage/database.h"

namespace tandril::core {

HistoryEngine::AddResult HistoryEngine::addUploaded(const NewContent &content, const QString &originDeviceId)
{
    return m_db.transaction([&] {
        const AddResult result = add(content, originDeviceId);
        // add() holds binary content back until its upload is done, and gives back an item captured earlier with
        // the same content; either way the upload is done now and the item carries the link.
        m_db.prepare("UPDATE items SET preview_text = ?2, awaiting_upload = 0 WHERE id = ?1 AND awaiting_upload = 1")
            .bind(1, result.itemId)
            .bind(2, content.previewText)
            .run();
        if (m_db.changes() > 0)
            queueItemEvents(result.itemId, QStringList{QString()} + activeGroups());
        return result;
    });
}

} // namespace tandril::core
