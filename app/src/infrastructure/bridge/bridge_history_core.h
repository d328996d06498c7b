#pragma once

#include "application/history_core.h"
#include "bridge/core_api_source.h"

namespace tandril {

class ClipboardBridge;

// The history state's core operations over the bridge: the two history reads through ClipboardBridge, paging and
// the item changes through the generated operations.
class BridgeHistoryCore : public HistoryCore
{
public:
    explicit BridgeHistoryCore(ClipboardBridge &bridge, bridge::CoreApiSource api = bridge::initialisedCoreApi);

    QList<ClipboardItemPtr> getHistory() override;
    QList<ClipboardItemPtr> getHistoryPage(std::int64_t offset) override;
    QList<ClipboardItemPtr> getByGroups(const QStringList &groupIds) override;
    void setFavorite(const QString &itemId, const QString &deviceId, bool favorite) override;
    void setPinned(const QString &itemId, const QString &deviceId, bool pinned) override;
    void deleteItem(const QString &itemId, const QString &deviceId) override;
    void deleteItemPersonal(const QString &itemId, const QString &deviceId) override;

private:
    ClipboardBridge &m_bridge;
    bridge::CoreApiSource m_api;
};

} // namespace tandril
