// How the live connection reaches the core's state, and the placeholders it reports.

#include "service/core_service.h"
#include "settings/settings_store.h"
#include "ws/live_sync.h"

#include <QDateTime>

namespace tandril::core {

std::unique_ptr<LiveSync> CoreService::makeLiveSync()
{
    LiveConnectionHooks hooks;
    // Each hook runs on the worker thread and takes m_mutex before it touches settings or storage.
    hooks.settings = [this] {
        std::lock_guard guard(m_mutex);
        // A missing key reads as an empty string, which connectNow treats as not signed in, so it
        // retries later.
        auto read = [this](const char *key) { return settings().get(QString::fromLatin1(key)).value_or(QString()); };
        return ConnectionSettings{read("backend_ws_url"), read("access_token"), read("auth_device_id")};
    };
    hooks.applyEvent = [this](const QByteArray &event) {
        std::lock_guard guard(m_mutex);
        // The single event is wrapped as a one-element JSON array, the shape that
        // applyReplayEvents takes.
        handle(ops::applyReplayEvents{}, {u'[' + QString::fromUtf8(event) + u']'});
    };
    hooks.pendingEvents = [this] {
        std::lock_guard guard(m_mutex);
        // Only this device's queued payloads are read, selected by m_deviceId.
        return handle(ops::getPendingSyncPayloads{}, {m_deviceId});
    };
    hooks.markSynced = [this](const QString &eventId) {
        std::lock_guard guard(m_mutex);
        handle(ops::markItemSynced{}, {eventId});
    };
    hooks.pendingMetaEvents = [this] {
        std::lock_guard guard(m_mutex);
        return handle(ops::getPendingMetaEvents{}, {});
    };
    hooks.markMetaSynced = [this](const QString &opId) {
        std::lock_guard guard(m_mutex);
        handle(ops::markMetaEventSynced{}, {opId});
    };
    // Reads the system clock directly rather than going through a Clock object.
    hooks.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return std::make_unique<LiveSync>(std::move(hooks));
}

QList<records::IncomingPlaceholderDto> CoreService::handle(ops::getIncomingPlaceholders,
                                                           const ops::getIncomingPlaceholders::Args &)
{
    // PlaceholderBoard takes its own lock, so this read needs no round trip to the worker thread.
    return m_live->placeholders();
}

} // namespace tandril::core
