#pragma once

#include "bridge/core_api_source.h"
#include "domain/models/sync_status.h"

namespace tandril {

// The sync engine's way to the core's sync state. The core's errors reach the caller unchanged.
class SyncBridge
{
public:
    explicit SyncBridge(bridge::CoreApiSource api = bridge::initialisedCoreApi);

    SyncStatus getStatus();
    std::int64_t getSyncWatermark();
    void forceSetWatermark(const QString &eventId, std::int64_t sequence);

private:
    bridge::CoreApiSource m_api;
};

} // namespace tandril
