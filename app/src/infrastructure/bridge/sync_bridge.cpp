/*
 * Forwards the three sync-state calls to the core, turning the status record into a SyncStatus;
 * the watermark passes through as the core's raw number.
 */
#include "infrastructure/bridge/sync_bridge.h"

#include "bridge/core_api.h"

namespace tandril {

SyncBridge::SyncBridge(bridge::CoreApiSource api) : m_api(std::move(api)) {}

SyncStatus SyncBridge::getStatus()
{
    return SyncStatus::fromDto(m_api().getSyncStatus());
}

std::int64_t SyncBridge::getSyncWatermark()
{
    return m_api().getSyncWatermark();
}

void SyncBridge::forceSetWatermark(const QString &eventId, std::int64_t sequence)
{
    m_api().forceSetSyncWatermark({.eventId = eventId, .sequence = sequence});
}

} // namespace tandril
