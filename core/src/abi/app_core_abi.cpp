// The C entry points of app_core. They validate what the host hands over, take ownership of argument buffers as
// the header states, and never let an exception cross into the host.

#include "app_core.h"

#include "abi/core_runtime.h"
#include "dispatch/answer.h"

#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

#include <cstdlib>

using namespace tandril;
using tandril::core::CoreRuntime;

namespace {

// The reason a call frame cannot be read, or an empty text when it is sound.
QString frameProblem(const uint8_t *buffer, int32_t capacity, int32_t length)
{
    if (length < 0 || capacity < 0 || length > capacity)
        return QStringLiteral("Malformed call: %1 bytes written of a %2-byte buffer").arg(length).arg(capacity);
    if (!buffer && length > 0)
        return QStringLiteral("Malformed call: %1 bytes claimed without a buffer").arg(length);
    return {};
}

} // namespace

extern "C" {

int32_t app_core_abi_version(void)
{
    return APP_CORE_ABI_VERSION;
}

uint32_t app_core_interface_hash(void)
{
    return ops::interfaceHash;
}

uint8_t *app_core_buffer_alloc(int32_t capacity)
{
    if (capacity < 0)
        return nullptr;
    return wire::heapAllocator().allocate(capacity);
}

uint8_t *app_core_buffer_resize(uint8_t *buffer, int32_t old_capacity, int32_t new_capacity)
{
    if (new_capacity < 0)
        return nullptr;
    return wire::heapAllocator().resize(buffer, old_capacity, new_capacity);
}

void app_core_buffer_free(uint8_t *buffer, int32_t capacity)
{
    wire::heapAllocator().release(buffer, capacity);
}

void app_core_call_sync(
    int32_t function_id, uint8_t *buffer, int32_t capacity, int32_t length, uint8_t **result, int32_t *result_length)
{
    wire::SealedBuffer reply;
    if (result && result_length) {
        const QString problem = frameProblem(buffer, capacity, length);
        if (problem.isEmpty())
            reply = CoreRuntime::instance().callSync(function_id, QByteArrayView(buffer, length));
        else
            reply = core::answer([&]() -> wire::SealedBuffer { throw Failure(problem); });
    }
    app_core_buffer_free(buffer, capacity);
    if (result && result_length) {
        *result = reply.ptr;
        *result_length = reply.length;
    }
}

void app_core_result_free(uint8_t *result, int32_t)
{
    std::free(result);
}

void app_core_call_async(int32_t function_id, int64_t port, uint8_t *buffer, int32_t capacity, int32_t length)
{
    try {
        const QString problem = frameProblem(buffer, capacity, length);
        if (problem.isEmpty())
            CoreRuntime::instance().callAsync(
                function_id, port, QByteArray(reinterpret_cast<const char *>(buffer), length));
        else
            CoreRuntime::instance().failAsync(port, problem);
    } catch (...) {
        // Out of memory while queueing: the call is lost, but the host is not torn down by an exception.
    }
    app_core_buffer_free(buffer, capacity);
}

int32_t app_core_init_host(app_core_post_fn post, void *)
{
    try {
        return CoreRuntime::instance().initHost(post) ? 0 : 1;
    } catch (...) {
        return 2;
    }
}

void app_core_shutdown(void)
{
    CoreRuntime::instance().shutdown();
}
}
