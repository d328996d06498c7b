/*
 * Each core operation is defined as a free function that forwards its arguments to the CoreApi
 * member of the same name on the process-wide CoreLib. Synchronous operations call straight
 * through. The others are wrapped in a coroutine, so the CoreLib lookup happens inside the
 * returned task.
 */
#include "bridge/generated/api.h"

#include "bridge/core_api_source.h"
#include "bridge/core_lib.h"

namespace tandril::bridge {

namespace {

// A pointer to the CoreApi member that handles Op, taking Op's Args by value.
template <typename Op>
using Method = CallResultOf<Op> (CoreApi::*)(typename Op::Args);

template <typename Op>
QCoro::Task<ops::ReturnOf<Op>> forwardAsync(typename Op::Args args, Method<Op> method)
{
    // Looked up inside the task, so that an uninitialised bridge fails the task rather than its caller.
    co_return co_await (CoreLib::instance().api().*method)(std::move(args));
}

template <typename Op>
CallResultOf<Op> forward(typename Op::Args args, Method<Op> method)
{
    // if constexpr instantiates only the branch for Op's mode, so for non-Sync operations
    // CallResultOf<Op> must be constructible from the task that forwardAsync returns.
    if constexpr (Op::mode == ops::Mode::Sync)
        return (CoreLib::instance().api().*method)(std::move(args));
    else
        return forwardAsync<Op>(std::move(args), method);
}

} // namespace

// Expanded once per entry of TANDRIL_CORE_OPERATIONS; only opName is used, and it names the free
// function, its ops type and the CoreApi member alike.
#define TANDRIL_CORE_FREE_FUNCTION(opId, opName, opMode, ResultType, errorKind, ...)                                   \
    CallResultOf<ops::opName> opName(ops::opName::Args args)                                                           \
    {                                                                                                                  \
        return forward<ops::opName>(std::move(args), &CoreApi::opName);                                                \
    }
TANDRIL_CORE_OPERATIONS(TANDRIL_CORE_FREE_FUNCTION)
#undef TANDRIL_CORE_FREE_FUNCTION

CoreApi &initialisedCoreApi()
{
    // Gives the same CoreApi that the free functions forward to.
    return CoreLib::instance().api();
}

} // namespace tandril::bridge
