#pragma once

#include "bridge/core_lib.h"
#include "startup/init_core.h"

namespace tandril {

// What bringing up the core left behind: the signed-in flag, or the failure that stopped it.
struct StartupResult
{
    bool failed = false;
    bool signedIn = false;
    QString error;
    // C++ exceptions carry no stack trace; kept for the error screen's second block, empty here.
    QString stackTrace;
};

// Initialises the bridge, then runs _initCore against the core's settings store. Never throws: a failure is
// printed as a debug line and returned.
QCoro::Task<StartupResult>
bringUpCore(bridge::CoreLib *lib, DeploymentConfig config, std::function<QString()> newDeviceId = newUuidV4);

// TANDRIL_DATA_DIR when configured, else the platform's application-support directory; created if missing.
QString resolveDataDir(const DeploymentConfig &config);

} // namespace tandril
