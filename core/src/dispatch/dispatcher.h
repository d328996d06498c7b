#pragma once

#include "tandril/wire/argument_buffer.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tandril::core {

class CoreService;
class PendingCalls;

// Runs the synchronous operation with the given id on the calling thread. Always returns a result in the result
// format (allocated on the C heap): an unknown id, an asynchronous operation or arguments that do not decode give
// an error reply.
wire::SealedBuffer dispatchSync(CoreService &service, std::int32_t id, QByteArrayView args);

// Runs the asynchronous operation with the given id; called on the worker thread. The call must already be
// registered in calls; it is answered exactly once, also when the id or the arguments are wrong.
void dispatchAsync(CoreService &service, PendingCalls &calls, std::int32_t id, std::int64_t port, QByteArray args);

} // namespace tandril::core
