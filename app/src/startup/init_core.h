#pragma once

#include "infrastructure/config/deployment_config.h"
#include "infrastructure/settings/settings_store.h"

#include <functional>

namespace tandril {

// What _initCore works with, passed in so that tests run it against an in-memory store.
struct CoreStartup
{
    // Opens the core's database (initAppCore); may throw, which is ignored.
    std::function<void(const QString &databasePath, const QString &deviceId)> initAppCore;
    SettingsStore &settings;
    // A new UUID version 4, lower-case with hyphens.
    std::function<QString()> newDeviceId;
    // The application-support directory (or TANDRIL_DATA_DIR).
    QString dataDir;
    DeploymentConfig config;
};

// The database file inside the data directory.
QString databasePath(const QString &dataDir);

// Opens the core's database, makes sure the device has its identifier, hands the core the object-storage settings
// and, when a user is signed in, what its own connection needs. Returns whether a user is signed in. Failures
// reading or writing "mw_device_id" and the signed-in keys are raised; the others are ignored.
bool _initCore(const CoreStartup &startup);

// A random UUID version 4 in its lower-case text form with hyphens.
QString newUuidV4();

} // namespace tandril
