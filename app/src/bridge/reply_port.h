#pragma once

#include <QByteArray>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <optional>

namespace tandril::bridge {

// A one-shot port for one asynchronous core call. The core posts its reply to the port's id through
// postReplyFromCore; the reply is queued onto the UI thread's event loop and completes the awaiting coroutine
// there. A second reply to the same id, or a reply to a port that is gone, is dropped.
//
// Ports are opened, awaited and delivered on the UI thread only; postReplyFromCore may run on any thread.
class ReplyPort
{
public:
    ReplyPort();
    ~ReplyPort();
    ReplyPort(const ReplyPort &) = delete;
    ReplyPort &operator=(const ReplyPort &) = delete;

    std::int64_t id() const { return m_id; }

    struct State
    {
        bool delivered = false;
        std::optional<QByteArray> reply;
        std::coroutine_handle<> waiter;
    };

    // co_await port.reply() gives the reply's bytes, or none when the core posted something that is not a byte
    // array.
    struct ReplyAwaiter
    {
        State *state;
        bool await_ready() const noexcept { return state->delivered; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
        std::optional<QByteArray> await_resume() { return std::move(state->reply); }
    };
    ReplyAwaiter reply() { return ReplyAwaiter{m_state.get()}; }

private:
    std::int64_t m_id;
    std::unique_ptr<State> m_state;
};

// Creates the UI-thread receiver of replies. Call once on the UI thread before the first asynchronous call; later
// calls do nothing.
void installReplyReceiver();

// The host's post function handed to the core (app_core_post_fn): copies the borrowed bytes and queues them for
// the port's awaiting call on the UI thread.
void postReplyFromCore(std::int64_t port, const std::uint8_t *bytes, std::int32_t length);

// Completes the port with the given reply, on the UI thread. Exposed for the receiver and for tests.
void deliverReply(std::int64_t port, std::optional<QByteArray> reply);

} // namespace tandril::bridge
