#include "service/core_service.h"

namespace tandril::core {

// Answers with its message, or fails with the message as the error text: exercises the asynchronous path from
// the host's call to the posted reply.
void CoreService::handle(ops::diagnosticEcho, ops::diagnosticEcho::Args args, AsyncReply<QString> reply)
{
    if (args.fail)
        reply.fail(args.message);
    else
        reply.succeed(args.message);
}

} // namespace tandril::core
