/*
 * Awaits the process-wide CoreLib's init; its failures reach the caller.
 */
#include "bridge/bridge_init.h"

#include "bridge/core_lib.h"

namespace tandril::bridge {

QCoro::Task<> initBridge()
{
    co_await CoreLib::instance().init();
}

} // namespace tandril::bridge
