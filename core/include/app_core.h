/*
 * app_core: the native core of Tandril, reached through this C interface only.
 *
 * Calls are made by function id with an argument buffer in the wire format documented in docs/wire-format.md.
 * Every entry point may be called from any thread unless stated otherwise.
 *
 * Ownership, in one place:
 *   - Argument buffers are allocated by the core (app_core_buffer_alloc / app_core_buffer_resize). The host writes
 *     into them and hands them back with app_core_call_sync or app_core_call_async; from then on they belong to the
 *     core, which frees them. A buffer the host never dispatches is freed with app_core_buffer_free.
 *   - A synchronous result is allocated by the core and lent to the host, which reads it and returns it with
 *     app_core_result_free exactly once.
 *   - An asynchronous reply is passed to the host's post function as borrowed bytes that are valid only for the
 *     duration of that call; the host copies what it keeps.
 *   - Release functions accept NULL.
 */
#ifndef APP_CORE_H
#define APP_CORE_H

#include <stdint.h>

#if defined(_WIN32)
#define APP_CORE_API __declspec(dllexport)
#else
#define APP_CORE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this header's set of entry points. */
#define APP_CORE_ABI_VERSION 1

/* The host's message-posting function: delivers one asynchronous reply for the given port. The bytes are
 * borrowed (see above). Called from a core thread. */
typedef void (*app_core_post_fn)(int64_t port, const uint8_t *bytes, int32_t length);

/* APP_CORE_ABI_VERSION of the library as built. */
APP_CORE_API int32_t app_core_abi_version(void);

/* Hash of the operation table and records the library was built with; the host refuses a different value. */
APP_CORE_API uint32_t app_core_interface_hash(void);

/* Allocates an argument buffer of the given capacity (at least 1 byte). Returns NULL when out of memory. The
 * buffer is owned by the host until it is dispatched or freed. */
APP_CORE_API uint8_t *app_core_buffer_alloc(int32_t capacity);

/* Grows or shrinks an argument buffer, keeping its first min(old, new) bytes. Returns the new pointer, or NULL
 * (the old buffer then stays valid and owned by the host). */
APP_CORE_API uint8_t *app_core_buffer_resize(uint8_t *buffer, int32_t old_capacity, int32_t new_capacity);

/* Frees an argument buffer that was never dispatched. Accepts NULL. */
APP_CORE_API void app_core_buffer_free(uint8_t *buffer, int32_t capacity);

/* Runs a synchronous operation. Takes ownership of the buffer (length bytes written of capacity). Stores a
 * core-owned result buffer in *result and its length in *result_length; release it with app_core_result_free.
 * The result is in the result format: an outcome byte, then the value or the error text. Never fails to produce a
 * result unless result or result_length is NULL. */
APP_CORE_API void app_core_call_sync(int32_t function_id,
                                     uint8_t *buffer,
                                     int32_t capacity,
                                     int32_t length,
                                     uint8_t **result,
                                     int32_t *result_length);

/* Returns a result of app_core_call_sync to the core. Accepts NULL. */
APP_CORE_API void app_core_result_free(uint8_t *result, int32_t result_length);

/* Starts an asynchronous operation. Takes ownership of the buffer. Exactly one reply, in the result format, is
 * later posted to port through the post function given to app_core_init_host. Requires app_core_init_host. */
APP_CORE_API void app_core_call_async(int32_t function_id,
                                      int64_t port,
                                      uint8_t *buffer,
                                      int32_t capacity,
                                      int32_t length);

/* Hands the core the host's post function, once at start. host_data is passed back to nothing and may be NULL;
 * it exists for hosts whose runtime needs to register itself. Returns 0 on success, non-zero when the host was
 * already set. */
APP_CORE_API int32_t app_core_init_host(app_core_post_fn post, void *host_data);

/* Stops the core's worker thread and closes the database. Pending asynchronous calls are answered with an error
 * before it returns. Safe to call more than once. */
APP_CORE_API void app_core_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* APP_CORE_H */
