#pragma once

#include "worker/pending_calls.h"

#include "tandril/wire/result.h"

#include <memory>

namespace tandril::core {

// The reply an asynchronous operation owes its caller. Copies share one reply: the first succeed or fail posts it
// and later ones are ignored. When the last copy goes away unanswered, the caller gets an error, so a call is
// never left waiting.
template <typename Result>
class AsyncReply
{
public:
    AsyncReply(PendingCalls &calls, std::int64_t port) : m_state(std::make_shared<State>(calls, port)) {}

    void succeed(const Result &value) { m_state->send(wire::encodeSuccess(value)); }
    void fail(const QString &text) { m_state->send(wire::encodeFailure(wire::Outcome::Error, text)); }
    // An unexpected fault inside the core, as opposed to an error the operation reports.
    void panic(const QString &text) { m_state->send(wire::encodeFailure(wire::Outcome::Panic, text)); }

private:
    struct State
    {
        State(PendingCalls &c, std::int64_t p) : calls(c), port(p) {}
        ~State()
        {
            if (!answered)
                calls.fail(port, QStringLiteral("The operation ended without a reply"));
        }
        void send(wire::SealedBuffer reply)
        {
            if (answered) {
                wire::heapAllocator().release(reply.ptr, reply.capacity);
                return;
            }
            answered = true;
            calls.reply(port, reply);
        }

        PendingCalls &calls;
        std::int64_t port;
        bool answered = false;
    };

    std::shared_ptr<State> m_state;
};

} // namespace tandril::core
