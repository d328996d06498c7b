#pragma once

#include "abi_call.h"

#include <QHash>
#include <QMutex>
#include <QTest>

#include <optional>

// Asynchronous calls through the C interface, answered on this test's event loop so that work the core hands to
// the GUI thread (the clipboard) runs while the test waits.
namespace tandril::testing {

struct AsyncReplies
{
    QMutex mutex;
    QHash<std::int64_t, QList<QByteArray>> byPort;
    std::int64_t nextPort = 1000;
};

inline AsyncReplies &asyncReplies()
{
    static AsyncReplies replies;
    return replies;
}

inline void recordAsyncReply(int64_t port, const uint8_t *bytes, int32_t length)
{
    QMutexLocker lock(&asyncReplies().mutex);
    asyncReplies().byPort[port].append(QByteArray(reinterpret_cast<const char *>(bytes), length));
}

template <typename Op>
std::int64_t startAsync(const typename Op::Args &args)
{
    std::int64_t port = 0;
    {
        QMutexLocker lock(&asyncReplies().mutex);
        port = ++asyncReplies().nextPort;
    }
    wire::ArgumentBuffer w(coreAllocator());
    Op::encodeArgs(w, args);
    const wire::SealedBuffer sealed = w.seal();
    app_core_call_async(Op::id, port, sealed.ptr, sealed.capacity, sealed.length);
    return port;
}

// An asynchronous call's result or its error text.
template <typename Result>
struct CallOutcome
{
    std::optional<Result> value;
    QString error;
    bool ok() const { return value.has_value(); }
};

inline int repliesOn(std::int64_t port)
{
    QMutexLocker lock(&asyncReplies().mutex);
    return int(asyncReplies().byPort.value(port).size());
}

// The call's result, or its error text; "<no reply>" when none came within the timeout.
template <typename Op>
CallOutcome<typename Op::Result> awaitReply(std::int64_t port, int timeoutMs = 60000)
{
    (void)QTest::qWaitFor([port] { return repliesOn(port) > 0; }, timeoutMs);
    QByteArray reply;
    {
        QMutexLocker lock(&asyncReplies().mutex);
        const QList<QByteArray> replies = asyncReplies().byPort.value(port);
        if (replies.isEmpty())
            return {std::nullopt, QStringLiteral("<no reply>")};
        reply = replies.first();
    }
    try {
        return {wire::decodeResult<Op>(reply), {}};
    } catch (const wire::CoreError &error) {
        return {std::nullopt, error.text()};
    }
}

template <typename Op>
CallOutcome<typename Op::Result> callAndWait(const typename Op::Args &args, int timeoutMs = 60000)
{
    return awaitReply<Op>(startAsync<Op>(args), timeoutMs);
}

} // namespace tandril::testing
