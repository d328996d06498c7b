/*
 * Implements the non-template steps of a core call: dispatching sealed arguments, turning dispatch
 * failures into a PanicError that names the operation, and handing a synchronous result back to
 * the core when its LentResult is destroyed.
 */
#include "bridge/core_call.h"

#include "tandril/wire/errors.h"

namespace tandril::bridge::detail {

namespace {
QString operationName(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}
} // namespace

LentResult::~LentResult()
{
    try {
        m_core.releaseResult(m_bytes, m_length);
    } catch (...) {
        // The entry point was found before the call was made, so this cannot happen; nothing may escape here.
    }
}

void throwAsPanic(std::string_view name)
{
    try {
        // Rethrows the exception being handled, so this may only run inside a catch block. A
        // PanicError passes unchanged; another std::exception is wrapped with the operation's
        // name.
        throw;
    } catch (const wire::PanicError &) {
        throw;
    } catch (const std::exception &e) {
        throw wire::PanicError(
            QStringLiteral("Calling the core's %1 failed: %2").arg(operationName(name), QString::fromUtf8(e.what())));
    }
}

LentResult dispatchSync(CoreEntryPoints &core, std::int32_t id, std::string_view name, wire::SealedBuffer args)
{
    std::uint8_t *result = nullptr;
    std::int32_t resultLength = -1;
    try {
        core.callSync(id, args, &result, &resultLength);
    } catch (...) {
        // The core did not take the buffer, so it is freed here before the panic is raised.
        core.allocator().release(args.ptr, args.capacity);
        throwAsPanic(name);
    }
    // A length left at -1 means the core wrote none. A null pointer with length 0 is accepted as
    // an empty result, but a null pointer with a positive length is not.
    if (resultLength < 0 || (!result && resultLength > 0))
        throw wire::PanicError(
            QStringLiteral("Calling the core's %1 failed: the core returned no result").arg(operationName(name)));
    return LentResult(core, result, resultLength);
}

void dispatchAsync(
    CoreEntryPoints &core, std::int32_t id, std::string_view name, std::int64_t port, wire::SealedBuffer args)
{
    try {
        core.callAsync(id, port, args);
    } catch (...) {
        core.allocator().release(args.ptr, args.capacity);
        throwAsPanic(name);
    }
}

void throwReplyNotBytes(std::string_view name)
{
    throw wire::DecodeError(QStringLiteral("The core's reply to %1 is not a byte array").arg(operationName(name)));
}

} // namespace tandril::bridge::detail
