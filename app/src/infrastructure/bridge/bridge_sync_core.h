#pragma once

#include "application/sync_core.h"
#include "bridge/core_api_source.h"

namespace tandril {

class SyncBridge;

// The sync engine's core operations over the bridge: status and watermark through SyncBridge, the rest through
// the generated operations.
class BridgeSyncCore : public SyncCore
{
public:
    explicit BridgeSyncCore(SyncBridge &bridge, bridge::CoreApiSource api = bridge::initialisedCoreApi);

    void setSyncEnabled(bool enabled) override;
    SyncStatus getStatus() override;
    std::int64_t getSyncWatermark() override;
    void forceSetWatermark(const QString &eventId, std::int64_t sequence) override;
    QStringList getPendingSyncPayloads(const QString &deviceId) override;
    void markItemSynced(const QString &eventId) override;
    QStringList getPendingMetaEvents() override;
    void markMetaEventSynced(const QString &opId) override;
    std::uint32_t applyReplayEvents(const QString &eventsJson) override;

private:
    SyncBridge &m_bridge;
    bridge::CoreApiSource m_api;
};

} // namespace tandril
