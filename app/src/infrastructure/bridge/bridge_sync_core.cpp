/*
 * Implements SyncCore by splitting calls between SyncBridge, for the status, the watermark and the
 * forced watermark, and the core's operations for enabling sync, reading pending payloads and meta
 * events, marking them synced and applying replays.
 */
#include "infrastructure/bridge/bridge_sync_core.h"

#include "bridge/core_api.h"
#include "infrastructure/bridge/sync_bridge.h"

namespace tandril {

BridgeSyncCore::BridgeSyncCore(SyncBridge &bridge, bridge::CoreApiSource api) : m_bridge(bridge), m_api(std::move(api))
{}

void BridgeSyncCore::setSyncEnabled(bool enabled)
{
    m_api().setSyncEnabled({.enabled = enabled});
}

SyncStatus BridgeSyncCore::getStatus()
{
    return m_bridge.getStatus();
}

std::int64_t BridgeSyncCore::getSyncWatermark()
{
    return m_bridge.getSyncWatermark();
}

void BridgeSyncCore::forceSetWatermark(const QString &eventId, std::int64_t sequence)
{
    // SyncBridge uses its own CoreApiSource, which need not be the m_api given here.
    m_bridge.forceSetWatermark(eventId, sequence);
}

QStringList BridgeSyncCore::getPendingSyncPayloads(const QString &deviceId)
{
    return m_api().getPendingSyncPayloads({.deviceId = deviceId});
}

void BridgeSyncCore::markItemSynced(const QString &eventId)
{
    m_api().markItemSynced({.eventId = eventId});
}

QStringList BridgeSyncCore::getPendingMetaEvents()
{
    return m_api().getPendingMetaEvents();
}

void BridgeSyncCore::markMetaEventSynced(const QString &opId)
{
    m_api().markMetaEventSynced({.opId = opId});
}

std::uint32_t BridgeSyncCore::applyReplayEvents(const QString &eventsJson)
{
    // The events JSON text is handed over unparsed; the returned number is the core's.
    return m_api().applyReplayEvents({.events = eventsJson});
}

} // namespace tandril
