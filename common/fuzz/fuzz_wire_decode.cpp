// Feeds arbitrary bytes to every decoder of the wire format: the result and the arguments of every operation.
// The only claim is that nothing crashes or reads out of bounds; malformed input must surface as a Failure.

#include "tandril/wire/operations.h"
#include "tandril/wire/result.h"

using namespace tandril;

namespace {

template <typename Op>
void decodeAll(QByteArrayView bytes)
{
    try {
        (void)wire::decodeResult<Op>(bytes);
    } catch (const Failure &) {
    }
    try {
        wire::Reader reader(bytes);
        (void)Op::decodeArgs(reader);
        reader.expectEnd();
    } catch (const Failure &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
#define TANDRIL_FUZZ_DECODE(opId, opName, ...) decodeAll<ops::opName>(bytes);
    TANDRIL_CORE_OPERATIONS(TANDRIL_FUZZ_DECODE)
#undef TANDRIL_FUZZ_DECODE
    return 0;
}
