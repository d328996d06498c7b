#pragma once

#include "app_core.h"
#include "tandril/wire/argument_buffer.h"

#include <cstdint>

namespace tandril::bridge {

// The core's C entry points as one object, so that the call machinery runs unchanged over the loaded library and
// over a recording stand-in in tests. Ownership follows app_core.h: a dispatched argument buffer belongs to the
// core; a synchronous result is lent until releaseResult.
class CoreEntryPoints
{
public:
    virtual ~CoreEntryPoints() = default;

    virtual std::uint32_t interfaceHash() = 0;
    // Allocates argument storage inside the core.
    virtual const wire::BufferAllocator &allocator() = 0;
    virtual void
    callSync(std::int32_t functionId, wire::SealedBuffer args, std::uint8_t **result, std::int32_t *resultLength) = 0;
    virtual void releaseResult(std::uint8_t *result, std::int32_t resultLength) = 0;
    virtual void callAsync(std::int32_t functionId, std::int64_t port, wire::SealedBuffer args) = 0;
    // Hands the core the host's post function. The core accepts it once per process; later calls are harmless.
    virtual void initHost(app_core_post_fn post) = 0;
    // Stops the core's worker and answers its pending asynchronous calls.
    virtual void shutdown() = 0;
};

} // namespace tandril::bridge
