/*
 * Keeps a count per port of asynchronous calls still owed a reply, under one mutex, and hands each
 * reply to the host's post function. begin must run for a port before its reply: reply posts only
 * while the port is still counted, so a reply beyond the registered count is dropped. failAll
 * takes a snapshot of every outstanding registration and answers each one through the same reply
 * path.
 */
#include "worker/pending_calls.h"

#include "tandril/wire/result.h"

#include <vector>

namespace tandril::core {

void PendingCalls::setPost(app_core_post_fn post)
{
    std::lock_guard guard(m_lock);
    m_post = post;
}

bool PendingCalls::hasPost() const
{
    std::lock_guard guard(m_lock);
    return m_post != nullptr;
}

void PendingCalls::begin(std::int64_t port)
{
    std::lock_guard guard(m_lock);
    ++m_pending[port];
}

void PendingCalls::reply(std::int64_t port, wire::SealedBuffer reply)
{
    // The post function is copied under the lock and called only after the lock is released, so
    // the host callback never runs while m_lock is held.
    app_core_post_fn post = nullptr;
    {
        std::lock_guard guard(m_lock);
        auto found = m_pending.find(port);
        if (found != m_pending.end()) {
            post = m_post;
            // A port begun twice has a count of 2. The first reply takes it to 1 and is posted,
            // and the second takes it to 0, is posted and removes the entry.
            if (--found->second == 0)
                m_pending.erase(found);
        }
    }
    if (post && reply.ptr)
        post(port, reply.ptr, reply.length);
    wire::heapAllocator().release(reply.ptr, reply.capacity);
}

void PendingCalls::fail(std::int64_t port, const QString &text)
{
    reply(port, wire::encodeFailure(wire::Outcome::Error, text));
}

void PendingCalls::failAll(const QString &text)
{
    std::vector<std::int64_t> ports;
    {
        std::lock_guard guard(m_lock);
        for (const auto &[port, count] : m_pending)
            ports.insert(ports.end(), size_t(count), port);
    }
    // Replies go out after the lock is dropped, because fail goes through reply, which takes the
    // same non-recursive mutex.
    for (std::int64_t port : ports)
        fail(port, text);
}

} // namespace tandril::core
