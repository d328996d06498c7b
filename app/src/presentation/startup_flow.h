#pragma once

#include "bridge/core_lib.h"
#include "infrastructure/config/deployment_config.h"
#include "presentation/main_window.h"
#include "startup/bring_up_core.h"

#include <QSystemTrayIcon>

#include <functional>

namespace tandril {

struct StartedApplication
{
    StartupResult core;
    QSystemTrayIcon *tray = nullptr; // owned by the window
};

// Builds the application's root once the core is up: the signed-in flag, the window and the tray (may be null).
using RootFactory = std::function<QWidget *(bool isAuthenticated, MainWindow *window, QSystemTrayIcon *tray)>;

// The start-up sequence: sets the window up, brings up the core, creates the tray, then shows the application
// root made by makeRoot (a plain placeholder when none is given) or, when the core could not be brought up, the
// start-up error screen. Never throws.
QCoro::Task<StartedApplication> startApplication(
    MainWindow *window, bridge::CoreLib *lib, DeploymentConfig config, QString assetsDir, RootFactory makeRoot = {});

} // namespace tandril
