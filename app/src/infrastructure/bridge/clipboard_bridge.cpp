/*
 * Reads history from the core, at most Limit items from offset 0, and maps each record to a domain
 * item.
 */
#include "infrastructure/bridge/clipboard_bridge.h"

#include "bridge/core_api.h"

namespace tandril {

namespace {
QList<ClipboardItemPtr> toItems(const QList<records::ClipboardItemDto> &records)
{
    // Keeps the core's order; reserve avoids regrowth for the known size.
    QList<ClipboardItemPtr> items;
    items.reserve(records.size());
    for (const records::ClipboardItemDto &record : records)
        items.append(ClipboardItem::fromDto(record));
    return items;
}
} // namespace

ClipboardBridge::ClipboardBridge(bridge::CoreApiSource api) : m_api(std::move(api)) {}

QList<ClipboardItemPtr> ClipboardBridge::getHistory()
{
    return toItems(m_api().getClipboardHistory({.limit = Limit, .offset = 0}));
}

QList<ClipboardItemPtr> ClipboardBridge::getByGroups(const QStringList &groupIds)
{
    // Same first page and limit as getHistory, but through the core's group query with the given
    // group identifiers.
    return toItems(m_api().getHistoryByGroups({.groupIds = groupIds, .limit = Limit, .offset = 0}));
}

} // namespace tandril
