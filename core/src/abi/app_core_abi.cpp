#include "app_core.h"

#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

#include <cstdlib>

using namespace tandril;

extern "C" {

int32_t app_core_abi_version(void) { return APP_CORE_ABI_VERSION; }

uint32_t app_core_interface_hash(void) { return ops::interfaceHash; }

uint8_t *app_core_buffer_alloc(int32_t capacity) { return wire::heapAllocator().allocate(capacity); }

uint8_t *app_core_buffer_resize(uint8_t *buffer, int32_t old_capacity, int32_t new_capacity)
{
    return wire::heapAllocator().resize(buffer, old_capacity, new_capacity);
}

void app_core_buffer_free(uint8_t *buffer, int32_t capacity) { wire::heapAllocator().release(buffer, capacity); }

void app_core_call_sync(int32_t, uint8_t *buffer, int32_t capacity, int32_t, uint8_t **result, int32_t *result_length)
{
    app_core_buffer_free(buffer, capacity);
    const wire::SealedBuffer reply = wire::encodeFailure(wire::Outcome::Error, QStringLiteral("Not implemented"));
    *result = reply.ptr;
    *result_length = reply.length;
}

void app_core_result_free(uint8_t *result, int32_t) { std::free(result); }

void app_core_call_async(int32_t, int64_t, uint8_t *buffer, int32_t capacity, int32_t)
{
    app_core_buffer_free(buffer, capacity);
}

int32_t app_core_init_host(app_core_post_fn, void *) { return 0; }

void app_core_shutdown(void) {}
}
