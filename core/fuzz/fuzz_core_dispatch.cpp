// Feeds arbitrary argument buffers to app_core_call_sync for every operation id (and a few unknown ones) against
// a real database in a temporary folder. Every call must come back with a well-formed reply.

#include "app_core.h"

#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tandril;

namespace {

constexpr std::int32_t ids[] = {
#define TANDRIL_FUZZ_ID(opId, opName, ...) opId,
    TANDRIL_CORE_OPERATIONS(TANDRIL_FUZZ_ID)
#undef TANDRIL_FUZZ_ID
        0,
    11,
    -1,
};

QByteArray callSync(std::int32_t id, const std::uint8_t *data, size_t size)
{
    uint8_t *buffer = app_core_buffer_alloc(std::int32_t(size));
    if (size)
        std::memcpy(buffer, data, size);
    uint8_t *result = nullptr;
    int32_t length = 0;
    app_core_call_sync(id, buffer, std::int32_t(size), std::int32_t(size), &result, &length);
    QByteArray reply(reinterpret_cast<const char *>(result), length);
    app_core_result_free(result, length);
    return reply;
}

// Opens one database for the whole run; initAppCore itself is never fuzzed, since a fuzzed path would create
// files wherever the bytes point.
void initOnce()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return;
    done = true;
    wire::ArgumentBuffer w;
    ops::initAppCore::encodeArgs(w, {dir.filePath(QStringLiteral("fuzz.db")), QStringLiteral("fuzz-device")});
    const wire::SealedBuffer args = w.seal();
    const QByteArray reply = callSync(ops::initAppCore::id, args.ptr, size_t(args.length));
    wire::heapAllocator().release(args.ptr, args.capacity);
    if (reply != QByteArray(1, '\0')) {
        std::fprintf(stderr, "initAppCore failed\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    initOnce();
    if (size == 0)
        return 0;
    const std::int32_t id = ids[data[0] % std::size(ids)];
    if (id == ops::initAppCore::id)
        return 0;
    const QByteArray reply = callSync(id, data + 1, size - 1);
    const auto code = reply.isEmpty() ? 0xff : std::uint8_t(reply[0]);
    if (code > 3) {
        std::fprintf(stderr, "malformed reply for id %d\n", id);
        std::abort();
    }
    return 0;
}
