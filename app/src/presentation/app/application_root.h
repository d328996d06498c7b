#pragma once

#include "infrastructure/config/deployment_config.h"

class QSystemTrayIcon;
class QWidget;

namespace tandril {

class MainWindow;

// Builds the application root (MosswickApp) over the services the application keeps for its whole life, and
// hands it the window's close button and the tray.
QWidget *
makeApplicationRoot(bool isAuthenticated, MainWindow *window, QSystemTrayIcon *tray, const DeploymentConfig &config);

} // namespace tandril
