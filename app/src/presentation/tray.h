#pragma once

#include <QAction>
#include <QSystemTrayIcon>

namespace tandril {

// The tray icon: the asset assets/tray_icon.png beside the executable, the tool tip "Tandril", and a menu of
// "Open Tandril" (key "show"), a separator and "Quit" (key "quit"); an action's key is its data(). The icon is
// made even when the desktop has no tray, and shown only where there is one. Never throws.
QSystemTrayIcon *_setupTray(QObject *parent, const QString &assetsDir);

// The menu entry with the given key, or null.
QAction *trayAction(QSystemTrayIcon *tray, const QString &key);

} // namespace tandril
