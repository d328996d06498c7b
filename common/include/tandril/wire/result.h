#pragma once

#include "tandril/wire/codec.h"
#include "tandril/wire/operations.h"

namespace tandril::wire {

// First byte of every result buffer and asynchronous reply.
enum class Outcome : std::uint8_t
{
    Success = 0,
    Error = 1,
    StreamClosed = 2,
    Panic = 3,
};

// Builders used by the core. The buffer comes from the given allocator, so the receiver releases it there.
// A result buffer starts larger than an argument buffer: most results need more than 8 bytes.
inline constexpr std::int32_t ResultInitialCapacity = 256;

template <typename T>
SealedBuffer encodeSuccess(const T &value, const BufferAllocator &allocator = heapAllocator())
{
    ArgumentBuffer w(allocator, ResultInitialCapacity);
    w.writeByte(static_cast<std::uint8_t>(Outcome::Success));
    Codec<T>::encode(w, value);
    return w.seal();
}
SealedBuffer encodeFailure(Outcome outcome, const QString &text, const BufferAllocator &allocator = heapAllocator());

// Reads the outcome code and raises the matching failure for anything but success; returns a reader positioned at
// the value otherwise. For an error reply, hasErrorText says whether the operation has an error decoder.
Reader openResult(QByteArrayView bytes, bool hasErrorText);

// Decodes a complete result of the operation Op: the value on success, otherwise the failure of the result format
// (the core's own text for code 1, StreamClosedError, PanicError, "Unsupported message (action=N)").
template <typename Op>
typename Op::Result decodeResult(QByteArrayView bytes)
{
    Reader r = openResult(bytes, Op::error == ops::ErrorKind::Text);
    typename Op::Result value = Codec<typename Op::Result>::decode(r);
    r.expectEnd();
    return value;
}

} // namespace tandril::wire
