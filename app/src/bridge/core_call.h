#pragma once

#include "bridge/core_entry_points.h"
#include "bridge/reply_port.h"
#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

#include <QCoro/QCoroTask>

#include <string_view>

namespace tandril::bridge {

// What a CoreApi method gives back: the value for a synchronous operation, a task for an asynchronous one.
template <typename Op>
using CallResultOf = std::conditional_t<Op::mode == ops::Mode::Sync, ops::ReturnOf<Op>, QCoro::Task<ops::ReturnOf<Op>>>;

namespace detail {

// A synchronous result lent by the core, handed back when it goes out of scope, whether decoding succeeded or not.
class LentResult
{
public:
    LentResult(CoreEntryPoints &core, std::uint8_t *bytes, std::int32_t length)
        : m_core(core), m_bytes(bytes), m_length(length)
    {}
    ~LentResult();
    LentResult(const LentResult &) = delete;
    LentResult &operator=(const LentResult &) = delete;

    QByteArrayView bytes() const { return {m_bytes, m_length}; }

private:
    CoreEntryPoints &m_core;
    std::uint8_t *m_bytes;
    std::int32_t m_length;
};

// Hands sealed arguments to the core. A failure before the core has a result (an entry point that cannot be
// found, no result buffer) becomes a PanicError naming the operation; the unsent buffer is freed.
LentResult dispatchSync(CoreEntryPoints &core, std::int32_t id, std::string_view name, wire::SealedBuffer args);
void dispatchAsync(
    CoreEntryPoints &core, std::int32_t id, std::string_view name, std::int64_t port, wire::SealedBuffer args);

// Raised when the core posts something that is not a byte array.
[[noreturn]] void throwReplyNotBytes(std::string_view name);

// Writes the arguments straight into storage allocated by the core. Failures here (an allocator entry point that
// is missing) are failures before a result exists, like those of dispatch.
template <typename Op>
wire::SealedBuffer encodeArguments(CoreEntryPoints &core, const typename Op::Args &args);

[[noreturn]] void throwAsPanic(std::string_view name);

template <typename Op>
wire::SealedBuffer encodeArguments(CoreEntryPoints &core, const typename Op::Args &args)
{
    const wire::BufferAllocator *allocator = nullptr;
    try {
        allocator = &core.allocator();
    } catch (...) {
        throwAsPanic(Op::name);
    }
    wire::ArgumentBuffer buffer(*allocator);
    Op::encodeArgs(buffer, args);
    return buffer.seal();
}

template <typename Op>
ops::ReturnOf<Op> decodeReply(QByteArrayView bytes)
{
    if constexpr (std::is_void_v<ops::ReturnOf<Op>>)
        wire::decodeResult<Op>(bytes);
    else
        return wire::decodeResult<Op>(bytes);
}

} // namespace detail

// One synchronous call: encode, dispatch, decode in place, release.
template <typename Op>
ops::ReturnOf<Op> callSync(CoreEntryPoints &core, const typename Op::Args &args)
{
    static_assert(Op::mode == ops::Mode::Sync);
    const detail::LentResult result =
        detail::dispatchSync(core, Op::id, Op::name, detail::encodeArguments<Op>(core, args));
    return detail::decodeReply<Op>(result.bytes());
}

// One asynchronous call: open a one-shot port, dispatch, and complete when the core's reply arrives on the UI
// thread's event loop. The core must outlive the call.
template <typename Op>
QCoro::Task<ops::ReturnOf<Op>> callAsync(CoreEntryPoints &core, typename Op::Args args)
{
    static_assert(Op::mode == ops::Mode::Async);
    ReplyPort port;
    detail::dispatchAsync(core, Op::id, Op::name, port.id(), detail::encodeArguments<Op>(core, args));
    const std::optional<QByteArray> reply = co_await port.reply();
    if (!reply)
        detail::throwReplyNotBytes(Op::name);
    co_return detail::decodeReply<Op>(*reply);
}

template <typename Op>
CallResultOf<Op> call(CoreEntryPoints &core, typename Op::Args args)
{
    if constexpr (Op::mode == ops::Mode::Sync)
        return callSync<Op>(core, args);
    else
        return callAsync<Op>(core, std::move(args));
}

} // namespace tandril::bridge
