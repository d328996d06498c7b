#pragma once

#include "ws/live_connection.h"
#include "ws/placeholder_board.h"

#include <QPointer>

namespace tandril::core {

// The core's side of the live connection: owned by the service, while the connection itself lives on the worker
// thread. Safe to call from any thread.
class LiveSync
{
public:
    explicit LiveSync(LiveConnectionHooks hooks);

    // Creates the connection on the worker thread (stopped until enabled).
    void attachWorker(QObject *workerContext);
    // Starts, restarts or stops the connection.
    void setEnabled(bool enabled);
    // A new event was queued: send it now rather than at the next poll.
    void outgoingQueued();
    // An upload started: tell the scopes' other devices.
    void announce(Announcement announcement);

    QList<records::IncomingPlaceholderDto> placeholders();

private:
    void onWorker(std::function<void(LiveConnection &)> job);

    LiveConnectionHooks m_hooks;
    PlaceholderBoard m_placeholders;
    QPointer<QObject> m_context;
    QPointer<LiveConnection> m_connection;
};

} // namespace tandril::core
