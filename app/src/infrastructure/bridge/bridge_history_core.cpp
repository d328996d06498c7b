/*
 * Implements HistoryCore by forwarding each call to the core: the full history and group reads go
 * to ClipboardBridge, which caps them at its 1000-item limit from offset 0, while paging and item
 * changes call the source's operations directly.
 */
#include "infrastructure/bridge/bridge_history_core.h"

#include "bridge/core_api.h"
#include "infrastructure/bridge/clipboard_bridge.h"

namespace tandril {

BridgeHistoryCore::BridgeHistoryCore(ClipboardBridge &bridge, bridge::CoreApiSource api)
    : m_bridge(bridge), m_api(std::move(api))
{}

QList<ClipboardItemPtr> BridgeHistoryCore::getHistory()
{
    return m_bridge.getHistory();
}

QList<ClipboardItemPtr> BridgeHistoryCore::getHistoryPage(std::int64_t offset)
{
    // Each call fetches one page of pageSize items at the given offset and maps them to domain
    // models in the core's order.
    const QList<records::ClipboardItemDto> records = m_api().getClipboardHistory({.limit = pageSize, .offset = offset});
    QList<ClipboardItemPtr> items;
    items.reserve(records.size());
    for (const records::ClipboardItemDto &record : records)
        items.append(ClipboardItem::fromDto(record));
    return items;
}

QList<ClipboardItemPtr> BridgeHistoryCore::getByGroups(const QStringList &groupIds)
{
    return m_bridge.getByGroups(groupIds);
}

void BridgeHistoryCore::setFavorite(const QString &itemId, const QString &deviceId, bool favorite)
{
    // Item changes return nothing and catch nothing, so any error from the core reaches the
    // caller.
    m_api().setClipboardItemFavorite({.itemId = itemId, .deviceId = deviceId, .favorite = favorite});
}

void BridgeHistoryCore::setPinned(const QString &itemId, const QString &deviceId, bool pinned)
{
    m_api().setClipboardItemPinned({.itemId = itemId, .deviceId = deviceId, .pinned = pinned});
}

void BridgeHistoryCore::deleteItem(const QString &itemId, const QString &deviceId)
{
    m_api().deleteClipboardItem({.itemId = itemId, .deviceId = deviceId});
}

void BridgeHistoryCore::deleteItemPersonal(const QString &itemId, const QString &deviceId)
{
    m_api().deleteClipboardItemPersonal({.itemId = itemId, .deviceId = deviceId});
}

} // namespace tandril
