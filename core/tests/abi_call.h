#pragma once

#include "app_core.h"

#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

// Calls the core the way the application does: arguments written into core-allocated storage, the sealed buffer
// handed over, the result decoded in place and returned to the core.
namespace tandril::testing {

inline const wire::BufferAllocator &coreAllocator()
{
    static const wire::BufferAllocator allocator{app_core_buffer_alloc, app_core_buffer_resize, app_core_buffer_free};
    return allocator;
}

// Sends raw argument bytes and returns the raw result bytes.
inline QByteArray callSyncRaw(std::int32_t id, QByteArrayView args)
{
    wire::ArgumentBuffer w(coreAllocator());
    for (char c : args)
        w.writeByte(static_cast<std::uint8_t>(c));
    const wire::SealedBuffer sealed = w.seal();
    uint8_t *result = nullptr;
    int32_t length = 0;
    app_core_call_sync(id, sealed.ptr, sealed.capacity, sealed.length, &result, &length);
    QByteArray bytes(reinterpret_cast<const char *>(result), length);
    app_core_result_free(result, length);
    return bytes;
}

template <typename Op>
QByteArray encodedArgs(const typename Op::Args &args)
{
    wire::ArgumentBuffer w;
    Op::encodeArgs(w, args);
    const wire::SealedBuffer sealed = w.seal();
    QByteArray bytes(reinterpret_cast<const char *>(sealed.ptr), sealed.length);
    wire::heapAllocator().release(sealed.ptr, sealed.capacity);
    return bytes;
}

template <typename Op>
typename Op::Result call(const typename Op::Args &args = {})
{
    wire::ArgumentBuffer w(coreAllocator());
    Op::encodeArgs(w, args);
    const wire::SealedBuffer sealed = w.seal();
    uint8_t *result = nullptr;
    int32_t length = 0;
    app_core_call_sync(Op::id, sealed.ptr, sealed.capacity, sealed.length, &result, &length);
    struct Release
    {
        uint8_t *ptr;
        int32_t length;
        ~Release() { app_core_result_free(ptr, length); }
    } release{result, length};
    return wire::decodeResult<Op>(QByteArrayView(result, length));
}

} // namespace tandril::testing
