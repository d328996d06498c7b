#pragma once

#include "bridge/core_api.h"

// Every core operation as a free function of the same name, forwarding to the CoreApi of the initialised
// process-wide CoreLib: bridge::setSetting({.key = k, .value = v}). Before initialisation each one fails with
// StateError and nothing reaches the core.
namespace tandril::bridge {

#define TANDRIL_CORE_FREE_FUNCTION(opId, opName, opMode, ResultType, errorKind, ...)                                   \
    CallResultOf<ops::opName> opName(ops::opName::Args args TANDRIL_DEFAULT_IF_NO_ARGS(__VA_ARGS__));
TANDRIL_CORE_OPERATIONS(TANDRIL_CORE_FREE_FUNCTION)
#undef TANDRIL_CORE_FREE_FUNCTION

} // namespace tandril::bridge
