#include "bridge/reply_port.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>

#include <atomic>

namespace tandril::bridge {

namespace {

// Open ports by id; touched on the UI thread only.
QHash<std::int64_t, ReplyPort::State *> &openPorts()
{
    static QHash<std::int64_t, ReplyPort::State *> ports;
    return ports;
}

std::int64_t s_nextPortId = 1;

// The object whose thread (the UI thread) runs the queued deliveries. Read from core threads.
std::atomic<QObject *> s_receiver{nullptr};

void dropReceiver()
{
    delete s_receiver.exchange(nullptr);
}

} // namespace

ReplyPort::ReplyPort() : m_id(s_nextPortId++), m_state(std::make_unique<State>())
{
    openPorts().insert(m_id, m_state.get());
}

ReplyPort::~ReplyPort()
{
    openPorts().remove(m_id);
}

void installReplyReceiver()
{
    if (s_receiver.load())
        return;
    s_receiver.store(new QObject());
    // Deliveries queued after the application object is gone have nowhere to run.
    qAddPostRoutine(dropReceiver);
}

void postReplyFromCore(std::int64_t port, const std::uint8_t *bytes, std::int32_t length)
{
    std::optional<QByteArray> reply;
    if (length >= 0 && (bytes || length == 0))
        reply = QByteArray(reinterpret_cast<const char *>(bytes), length);
    QObject *receiver = s_receiver.load();
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver,
        [port, reply = std::move(reply)]() mutable { deliverReply(port, std::move(reply)); },
        Qt::QueuedConnection);
}

void deliverReply(std::int64_t port, std::optional<QByteArray> reply)
{
    ReplyPort::State *state = openPorts().take(port);
    if (!state)
        return;
    state->delivered = true;
    state->reply = std::move(reply);
    if (state->waiter)
        state->waiter.resume();
}

} // namespace tandril::bridge
