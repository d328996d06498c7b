#pragma once

#include "bridge/core_call.h"

namespace tandril::bridge {

// Selects "= {}" for an operation without arguments, so that it is called as api.getSyncStatus().
#define TANDRIL_SECOND_OF(a, b, ...) b
#define TANDRIL_DEFAULT_IF_NO_ARGS(...) TANDRIL_SECOND_OF(__VA_OPT__(, ), = {}, )

// The object through which every core operation is called: one method per operation of the table, taking the
// operation's arguments by name (api.setSetting({.key = k, .value = v})). Synchronous operations return their
// value; asynchronous ones a task that completes when the core replies. The core's failures are raised as
// described in tandril/wire/result.h.
class CoreApi
{
public:
    explicit CoreApi(CoreEntryPoints &core) : m_core(&core) {}

#define TANDRIL_CORE_API_METHOD(opId, opName, opMode, ResultType, errorKind, ...)                                      \
    CallResultOf<ops::opName> opName(ops::opName::Args args TANDRIL_DEFAULT_IF_NO_ARGS(__VA_ARGS__));
    TANDRIL_CORE_OPERATIONS(TANDRIL_CORE_API_METHOD)
#undef TANDRIL_CORE_API_METHOD

private:
    CoreEntryPoints *m_core;
};

} // namespace tandril::bridge
