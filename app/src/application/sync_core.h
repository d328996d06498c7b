#pragma once

#include "domain/models/sync_status.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tandril {

// The core operations the sync engine uses, and nothing else. The production implementation forwards to the
// bridge (SyncBridge for status and watermark, the generated operations for the rest); tests hand in a fake.
// Every call may raise the core's failure.
class SyncCore
{
public:
    virtual ~SyncCore() = default;

    virtual void setSyncEnabled(bool enabled) = 0;
    virtual SyncStatus getStatus() = 0;
    virtual std::int64_t getSyncWatermark() = 0;
    virtual void forceSetWatermark(const QString &eventId, std::int64_t sequence) = 0;
    virtual QStringList getPendingSyncPayloads(const QString &deviceId) = 0;
    virtual void markItemSynced(const QString &eventId) = 0;
    virtual QStringList getPendingMetaEvents() = 0;
    virtual void markMetaEventSynced(const QString &opId) = 0;
    virtual std::uint32_t applyReplayEvents(const QString &eventsJson) = 0;
};

} // namespace tandril
