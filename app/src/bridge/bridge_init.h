#pragma once

#include <QCoro/QCoroTask>

namespace tandril::bridge {

// Start-up's one step into the bridge: initialises the process-wide CoreLib.
QCoro::Task<> initBridge();

} // namespace tandril::bridge
