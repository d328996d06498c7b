#pragma once

#include "presentation/app/app_services.h"

class QSystemTrayIcon;
class QWidget;

namespace tandril {

class MainWindow;
class Providers;

// What the screens reach, taken from the application's providers.
AppServices appServicesFrom(Providers &providers);

// Builds the application root (MosswickApp) over the application's providers, and hands it the window's close
// button and the tray.
QWidget *makeApplicationRoot(bool isAuthenticated, MainWindow *window, QSystemTrayIcon *tray, Providers &providers);

} // namespace tandril
