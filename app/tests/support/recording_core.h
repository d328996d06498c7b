#pragma once

#include "bridge/core_entry_points.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <stdexcept>

namespace tandril::test {

// Core entry points that record what the bridge sends and answer with canned result bytes. Argument buffers come
// from a counting heap allocator, so a test sees every buffer freed; result buffers are counted the same way.
class RecordingCore final : public bridge::CoreEntryPoints
{
public:
    struct Call
    {
        std::int32_t functionId;
        QByteArray arguments;
        std::int64_t port = 0;
    };

    RecordingCore() { s_liveBuffers = 0; }

    QList<Call> calls;
    // Bytes of the next synchronous results, used front to back; an empty queue answers 00 (success, nothing).
    QList<QByteArray> results;
    int resultsLent = 0;
    int resultsReleased = 0;
    bool failDispatch = false;

    static int liveArgumentBuffers() { return s_liveBuffers; }

    std::uint32_t interfaceHash() override { return 0; }
    const wire::BufferAllocator &allocator() override
    {
        static const wire::BufferAllocator counting{allocate, resize, release};
        return counting;
    }
    void callSync(std::int32_t functionId,
                  wire::SealedBuffer args,
                  std::uint8_t **result,
                  std::int32_t *resultLength) override
    {
        if (failDispatch)
            throw std::runtime_error("dispatch entry point unavailable");
        take(functionId, args, 0);
        m_lent = results.isEmpty() ? QByteArray(1, '\0') : results.takeFirst();
        *result = reinterpret_cast<std::uint8_t *>(m_lent.data());
        *resultLength = std::int32_t(m_lent.size());
        ++resultsLent;
    }
    void releaseResult(std::uint8_t *result, std::int32_t) override
    {
        if (result == reinterpret_cast<std::uint8_t *>(m_lent.data()))
            ++resultsReleased;
    }
    void callAsync(std::int32_t functionId, std::int64_t port, wire::SealedBuffer args) override
    {
        if (failDispatch)
            throw std::runtime_error("dispatch entry point unavailable");
        take(functionId, args, port);
    }
    void initHost(app_core_post_fn) override {}
    void shutdown() override {}

private:
    void take(std::int32_t functionId, wire::SealedBuffer args, std::int64_t port)
    {
        calls.append({functionId, QByteArray(reinterpret_cast<const char *>(args.ptr), args.length), port});
        release(args.ptr, args.capacity);
    }

    static std::uint8_t *allocate(std::int32_t capacity)
    {
        ++s_liveBuffers;
        return wire::heapAllocator().allocate(capacity);
    }
    static std::uint8_t *resize(std::uint8_t *ptr, std::int32_t oldCapacity, std::int32_t newCapacity)
    {
        return wire::heapAllocator().resize(ptr, oldCapacity, newCapacity);
    }
    static void release(std::uint8_t *ptr, std::int32_t capacity)
    {
        --s_liveBuffers;
        wire::heapAllocator().release(ptr, capacity);
    }

    static inline int s_liveBuffers = 0;
    QByteArray m_lent;
};

} // namespace tandril::test
