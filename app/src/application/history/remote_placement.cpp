#include "application/history/remote_placement.h"

#include "application/history/item_rules.h"
#include "infrastructure/api/iso_date_time.h"

namespace tandril {

ClipboardItemPtr RemotePlacement::choose(const QList<ClipboardItemPtr> &items)
{
    ClipboardItemPtr candidate;
    std::optional<QDateTime> candidateTime;
    // An item seen before costs one set lookup; only new items have their time read.
    for (const ClipboardItemPtr &item : items) {
        if (m_seen.contains(item->id))
            continue;
        m_seen.insert(item->id);
        const std::optional<QDateTime> created = parseIsoDateTime(item->createdAt);
        if (item->originDeviceId == m_deviceId) {
            if (created && (!m_newestLocal || *created > *m_newestLocal))
                m_newestLocal = created;
            continue;
        }
        if (!m_recorded)
            continue;
        // An item without a readable time cannot be shown to be newer than anything, so it is never placed.
        if (created && (!candidateTime || *created > *candidateTime)) {
            candidate = item;
            candidateTime = created;
        }
    }
    m_recorded = true;
    if (!candidate || (m_newestLocal && *candidateTime <= *m_newestLocal))
        return nullptr;
    return candidate;
}

Placement placementFor(const ClipboardItem &item)
{
    const QString type = item.contentType.toUpper();
    if (type == QLatin1String("TEXT") && !item.previewText.isEmpty())
        return {.kind = Placement::Kind::text};
    if (isStoredImage(item))
        return {.kind = Placement::Kind::image};
    if (type == QLatin1String("FILE_REFERENCE") && !item.previewText.isEmpty()) {
        const std::optional<QString> segment = lastPathSegment(item.previewText);
        if (!segment)
            return {.kind = Placement::Kind::file, .fileName = QStringLiteral("file")};
        if (segment->isEmpty())
            return {};
        return {.kind = Placement::Kind::file, .fileName = *segment};
    }
    return {};
}

} // namespace tandril
