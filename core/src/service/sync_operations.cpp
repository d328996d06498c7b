/*
 * Exposes the history engine's outgoing queues and replay state through CoreService: callers fetch
 * pending item payloads and meta events, acknowledge each by its event or op id, apply replayed
 * events, and read or force the watermark.
 */
#include "service/core_service.h"

#include "history/history_engine.h"

namespace tandril::core {

// The queue holds only this device's events, so the device id needs no filtering.
QList<QString> CoreService::handle(ops::getPendingSyncPayloads, const ops::getPendingSyncPayloads::Args &)
{
    return history().pendingPayloads();
}

wire::Nothing CoreService::handle(ops::markItemSynced, const ops::markItemSynced::Args &args)
{
    history().markSynced(args.eventId);
    return {};
}

QList<QString> CoreService::handle(ops::getPendingMetaEvents, const ops::getPendingMetaEvents::Args &)
{
    return history().pendingMetaEvents();
}

wire::Nothing CoreService::handle(ops::markMetaEventSynced, const ops::markMetaEventSynced::Args &args)
{
    history().markMetaEventSynced(args.opId);
    return {};
}

std::uint32_t CoreService::handle(ops::applyReplayEvents, const ops::applyReplayEvents::Args &args)
{
    // The count returned is the engine's own answer for the events given.
    return history().applyReplayEvents(args.events);
}

std::int64_t CoreService::handle(ops::getSyncWatermark, const ops::getSyncWatermark::Args &)
{
    return history().watermark();
}

wire::Nothing CoreService::handle(ops::forceSetSyncWatermark, const ops::forceSetSyncWatermark::Args &args)
{
    // The event id and its sequence number go to the engine together, as one watermark.
    history().forceWatermark(args.eventId, args.sequence);
    return {};
}

records::SyncStatusDto CoreService::handle(ops::getSyncStatus, const ops::getSyncStatus::Args &)
{
    return history().status();
}

} // namespace tandril::core
