#include "bridge/loaded_core_library.h"

#include "tandril/failure.h"

#include <QFile>

#include <dlfcn.h>

namespace tandril::bridge {

namespace {
QString lastLoaderError()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}
} // namespace

std::unique_ptr<LoadedCoreLibrary> LoadedCoreLibrary::open(const QString &path)
{
    // RTLD_NOW: a library whose own dependencies cannot be bound fails here, with the loader's text.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw Failure(QStringLiteral("Cannot load the core library: ") + lastLoaderError());
    return std::unique_ptr<LoadedCoreLibrary>(new LoadedCoreLibrary(handle));
}

template <typename Fn>
Fn LoadedCoreLibrary::entry(Fn &slot, const char *name)
{
    if (!slot) {
        dlerror();
        slot = reinterpret_cast<Fn>(dlsym(m_handle, name));
        if (!slot)
            throw Failure(QStringLiteral("The core library was not loaded correctly: ") + lastLoaderError());
    }
    return slot;
}

std::uint32_t LoadedCoreLibrary::interfaceHash()
{
    return entry(m_interfaceHash, "app_core_interface_hash")();
}

const wire::BufferAllocator &LoadedCoreLibrary::allocator()
{
    if (!m_allocator.allocate) {
        m_allocator = wire::BufferAllocator{entry(m_bufferAlloc, "app_core_buffer_alloc"),
                                            entry(m_bufferResize, "app_core_buffer_resize"),
                                            entry(m_bufferFree, "app_core_buffer_free")};
    }
    return m_allocator;
}

void LoadedCoreLibrary::callSync(std::int32_t functionId,
                                 wire::SealedBuffer args,
                                 std::uint8_t **result,
                                 std::int32_t *resultLength)
{
    const auto call = entry(m_callSync, "app_core_call_sync");
    // Found before the call, so that handing the result back cannot fail afterwards.
    entry(m_resultFree, "app_core_result_free");
    call(functionId, args.ptr, args.capacity, args.length, result, resultLength);
}

void LoadedCoreLibrary::releaseResult(std::uint8_t *result, std::int32_t resultLength)
{
    entry(m_resultFree, "app_core_result_free")(result, resultLength);
}

void LoadedCoreLibrary::callAsync(std::int32_t functionId, std::int64_t port, wire::SealedBuffer args)
{
    entry(m_callAsync, "app_core_call_async")(functionId, port, args.ptr, args.capacity, args.length);
}

void LoadedCoreLibrary::initHost(app_core_post_fn post)
{
    // A non-zero answer means a host is already registered with this library: the same post function, handed
    // over by an earlier binding in this process.
    entry(m_initHost, "app_core_init_host")(post, nullptr);
}

void LoadedCoreLibrary::shutdown()
{
    entry(m_shutdown, "app_core_shutdown")();
}

} // namespace tandril::bridge
