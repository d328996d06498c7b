#pragma once

#include "bridge/core_entry_points.h"

#include <QString>

#include <memory>

namespace tandril::bridge {

// The core's entry points in a shared library opened from a file (dlopen). Each function is looked up on its
// first use; a missing one fails that use with an error saying the library was not loaded correctly. The library
// is never closed: its threads and the host's post function live as long as the process.
class LoadedCoreLibrary final : public CoreEntryPoints
{
public:
    // Throws tandril::Failure with the loader's own text when the file cannot be opened.
    static std::unique_ptr<LoadedCoreLibrary> open(const QString &path);

    std::uint32_t interfaceHash() override;
    const wire::BufferAllocator &allocator() override;
    void callSync(std::int32_t functionId,
                  wire::SealedBuffer args,
                  std::uint8_t **result,
                  std::int32_t *resultLength) override;
    void releaseResult(std::uint8_t *result, std::int32_t resultLength) override;
    void callAsync(std::int32_t functionId, std::int64_t port, wire::SealedBuffer args) override;
    void initHost(app_core_post_fn post) override;
    void shutdown() override;

private:
    explicit LoadedCoreLibrary(void *handle) : m_handle(handle) {}

    template <typename Fn>
    Fn entry(Fn &slot, const char *name);

    void *m_handle;
    decltype(&app_core_interface_hash) m_interfaceHash = nullptr;
    decltype(&app_core_buffer_alloc) m_bufferAlloc = nullptr;
    decltype(&app_core_buffer_resize) m_bufferResize = nullptr;
    decltype(&app_core_buffer_free) m_bufferFree = nullptr;
    decltype(&app_core_call_sync) m_callSync = nullptr;
    decltype(&app_core_result_free) m_resultFree = nullptr;
    decltype(&app_core_call_async) m_callAsync = nullptr;
    decltype(&app_core_init_host) m_initHost = nullptr;
    decltype(&app_core_shutdown) m_shutdown = nullptr;
    wire::BufferAllocator m_allocator{};
};

} // namespace tandril::bridge
