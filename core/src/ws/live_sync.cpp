/*
 * Forwards each request to the LiveConnection as a queued call on the worker's context object.
 * attachWorker must run first, because until then onWorker has no context and drops its jobs. The
 * connection is itself created by a queued call, and queued calls to one object run in order, so
 * any job posted after attachWorker finds the connection in place. Placeholders are read directly
 * from the shared board.
 */
#include "ws/live_sync.h"

namespace tandril::core {

LiveSync::LiveSync(LiveConnectionHooks hooks) : m_hooks(std::move(hooks)) {}

void LiveSync::attachWorker(QObject *workerContext)
{
    m_context = workerContext;
    QMetaObject::invokeMethod(
        workerContext,
        [this, workerContext] { m_connection = new LiveConnection(workerContext, m_hooks, m_placeholders); },
        Qt::QueuedConnection);
}

void LiveSync::onWorker(std::function<void(LiveConnection &)> job)
{
    QObject *context = m_context;
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context,
        [this, job = std::move(job)] {
            // A null connection means the context or the connection is gone, and the job is
            // dropped.
            if (m_connection)
                job(*m_connection);
        },
        Qt::QueuedConnection);
}

void LiveSync::setEnabled(bool enabled)
{
    if (enabled)
        onWorker([](LiveConnection &connection) { connection.start(); });
    else
        onWorker([](LiveConnection &connection) { connection.stop(); });
}

void LiveSync::outgoingQueued()
{
    onWorker([](LiveConnection &connection) { connection.sendPending(); });
}

void LiveSync::announce(Announcement announcement)
{
    onWorker(
        [announcement = std::move(announcement)](LiveConnection &connection) { connection.announce(announcement); });
}

QList<records::IncomingPlaceholderDto> LiveSync::placeholders()
{
    // Uses the hooks' clock, so expiry is measured on the same clock that stamped each
    // announcement.
    return m_placeholders.current(m_hooks.nowMs());
}

} // namespace tandril::core
