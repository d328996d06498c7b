#include "dispatch/dispatcher.h"

#include "dispatch/answer.h"
#include "dispatch/decode_arguments.h"
#include "service/core_service.h"

namespace tandril::core {

namespace {

template <typename Op>
QString nameOf()
{
    return QString::fromLatin1(Op::name.data(), qsizetype(Op::name.size()));
}

Failure unknownOperation(std::int32_t id)
{
    return Failure(QStringLiteral("Unknown operation id %1").arg(id));
}

template <typename Op>
wire::SealedBuffer runSync(CoreService &service, QByteArrayView bytes)
{
    if constexpr (Op::mode == ops::Mode::Async) {
        throw Failure(nameOf<Op>() + QStringLiteral(" is asynchronous and cannot be called synchronously"));
    } else {
        const typename Op::Args args = decodeArguments<Op>(bytes);
        std::lock_guard guard(service.mutex());
        const auto result = service.handle(Op{}, args);
        static_assert(
            std::is_same_v<typename wire::WireAs<std::remove_cvref_t<decltype(result)>>::type, typename Op::Result>);
        return wire::encodeSuccess(result);
    }
}

template <typename Op>
void runAsync(CoreService &service, PendingCalls &calls, std::int64_t port, QByteArrayView bytes)
{
    if constexpr (Op::mode == ops::Mode::Sync) {
        calls.fail(port, nameOf<Op>() + QStringLiteral(" is synchronous and cannot be called asynchronously"));
    } else {
        AsyncReply<typename Op::Result> reply(calls, port);
        try {
            service.handle(Op{}, decodeArguments<Op>(bytes), reply);
        } catch (const Failure &failure) {
            reply.fail(failure.text());
        } catch (const std::exception &e) {
            reply.panic(QString::fromUtf8(e.what()));
        } catch (...) {
            reply.panic(QStringLiteral("Unknown failure inside the core"));
        }
    }
}

} // namespace

wire::SealedBuffer dispatchSync(CoreService &service, std::int32_t id, QByteArrayView args)
{
    return answer([&]() -> wire::SealedBuffer {
        switch (id) {
#define TANDRIL_SYNC_CASE(opId, opName, ...)                                                                           \
    case opId:                                                                                                         \
        return runSync<ops::opName>(service, args);
            TANDRIL_CORE_OPERATIONS(TANDRIL_SYNC_CASE)
#undef TANDRIL_SYNC_CASE
        }
        throw unknownOperation(id);
    });
}

void dispatchAsync(CoreService &service, PendingCalls &calls, std::int32_t id, std::int64_t port, QByteArray args)
{
    switch (id) {
#define TANDRIL_ASYNC_CASE(opId, opName, ...)                                                                          \
    case opId:                                                                                                         \
        return runAsync<ops::opName>(service, calls, port, args);
        TANDRIL_CORE_OPERATIONS(TANDRIL_ASYNC_CASE)
#undef TANDRIL_ASYNC_CASE
    }
    calls.fail(port, unknownOperation(id).text());
}

} // namespace tandril::core
