#pragma once

#include "bridge/core_lib.h"
#include "infrastructure/config/deployment_config.h"
#include "presentation/main_window.h"
#include "startup/bring_up_core.h"

#include <QSystemTrayIcon>

namespace tandril {

struct StartedApplication
{
    StartupResult core;
    QSystemTrayIcon *tray = nullptr; // owned by the window
};

// The start-up sequence: sets the window up, brings up the core, creates the tray, then shows the application
// or, when the core could not be brought up, the start-up error screen. Never throws.
QCoro::Task<StartedApplication>
startApplication(MainWindow *window, bridge::CoreLib *lib, DeploymentConfig config, QString assetsDir);

} // namespace tandril
