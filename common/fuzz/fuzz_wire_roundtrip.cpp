// Builds the arguments and the result of one operation from the input, encodes them, decodes them again and
// checks that nothing changed. Any difference aborts, which the fuzzer reports as a crash with its input.

#include "fuzz_input.h"

#include "tandril/wire/result.h"

#include <cstdio>
#include <cstdlib>

using namespace tandril;

namespace {

// Copies the sealed bytes out, then returns the storage to the heap allocator, which
// ArgumentBuffer uses by default.
QByteArray take(wire::SealedBuffer sealed)
{
    QByteArray bytes(reinterpret_cast<const char *>(sealed.ptr), sealed.length);
    wire::heapAllocator().release(sealed.ptr, sealed.capacity);
    return bytes;
}

// Aborting rather than throwing makes the fuzzer record the failing input as a crash.
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "round trip failed: %s\n", what);
        std::abort();
    }
}

template <typename Op>
void roundTrip(fuzz::FuzzInput &in)
{
    const typename Op::Args args = fuzz::makeArgs<Op>(in);
    wire::ArgumentBuffer w;
    Op::encodeArgs(w, args);
    const QByteArray encoded = take(w.seal());
    wire::Reader reader(encoded);
    const typename Op::Args decoded = Op::decodeArgs(reader);
    reader.expectEnd();
    // Re-encoding the decoded arguments must match the first encoding byte for byte. This checks
    // equality without needing operator== on Args.
    wire::ArgumentBuffer again;
    Op::encodeArgs(again, decoded);
    require(take(again.seal()) == encoded, "arguments");

    // Results are compared with ==, so every result type must support it.
    const typename Op::Result result = fuzz::make<typename Op::Result>(in);
    const QByteArray reply = take(wire::encodeSuccess(result));
    require(wire::decodeResult<Op>(reply) == result, "result");

    const QString error = fuzz::make<QString>(in);
    const QByteArray errorReply = take(wire::encodeFailure(wire::Outcome::Error, error));
    // Only operations whose errors are text check that an error reply raises CoreError carrying
    // the same text.
    if constexpr (Op::error == ops::ErrorKind::Text) {
        try {
            (void)wire::decodeResult<Op>(errorReply);
            require(false, "error reply decoded as success");
        } catch (const wire::CoreError &e) {
            require(e.text() == error, "error text");
        }
    }
}

using RoundTrip = void (*)(fuzz::FuzzInput &);
constexpr RoundTrip roundTrips[] = {
#define TANDRIL_FUZZ_ROUND_TRIP(opId, opName, ...) &roundTrip<ops::opName>,
    TANDRIL_CORE_OPERATIONS(TANDRIL_FUZZ_ROUND_TRIP)
#undef TANDRIL_FUZZ_ROUND_TRIP
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    fuzz::FuzzInput in(data, size);
    // The first byte, modulo the number of operations, picks the operation; the remaining bytes
    // build its values.
    const size_t which = in.byte() % std::size(roundTrips);
    roundTrips[which](in);
    return 0;
}
