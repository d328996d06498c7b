/*
 * Defines each CoreApi method by expanding the operation table. Every method forwards its
 * arguments to call, which takes the synchronous or the asynchronous path for that operation over
 * the held core entry points.
 */
#include "bridge/core_api.h"

namespace tandril::bridge {

#define TANDRIL_CORE_API_DEFINITION(opId, opName, opMode, ResultType, errorKind, ...)                                  \
    CallResultOf<ops::opName> CoreApi::opName(ops::opName::Args args)                                                  \
    {                                                                                                                  \
        return call<ops::opName>(*m_core, std::move(args));                                                            \
    }
TANDRIL_CORE_OPERATIONS(TANDRIL_CORE_API_DEFINITION)
#undef TANDRIL_CORE_API_DEFINITION

} // namespace tandril::bridge
