/*
 * Creates the system tray icon with a two-entry context menu whose actions carry string keys in
 * their data(), and finds those actions again by key so callers can connect them.
 */
#include "presentation/tray.h"

#include <QDebug>
#include <QDir>
#include <QMenu>

namespace tandril {

namespace {
void addEntry(QMenu *menu, const QString &key, const QString &label)
{
    QAction *action = menu->addAction(label);
    action->setData(key);
}
} // namespace

QSystemTrayIcon *_setupTray(QObject *parent, const QString &assetsDir)
{
    try {
        auto *tray = new QSystemTrayIcon(parent);
        tray->setIcon(QIcon(QDir(assetsDir).filePath(QStringLiteral("tray_icon.png"))));

        // QSystemTrayIcon does not own its menu; the tray does here.
        auto *menu = new QMenu();
        // The menu has no parent, so scheduling its deletion when the tray is destroyed ties the
        // menu's lifetime to the tray's.
        QObject::connect(tray, &QObject::destroyed, menu, &QObject::deleteLater);
        addEntry(menu, QStringLiteral("show"), QStringLiteral("Open Tandril"));
        menu->addSeparator();
        addEntry(menu, QStringLiteral("quit"), QStringLiteral("Quit"));
        tray->setContextMenu(menu);

        tray->setToolTip(QStringLiteral("Tandril"));
        // The icon object is returned even when no tray is available; it is only left hidden.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            tray->show();
        return tray;
    } catch (const std::exception &e) {
        qDebug().noquote() << "Tandril: tray set-up failed:" << e.what();
        return nullptr;
    }
}

QAction *trayAction(QSystemTrayIcon *tray, const QString &key)
{
    if (!tray || !tray->contextMenu())
        return nullptr;
    const QList<QAction *> actions = tray->contextMenu()->actions();
    for (QAction *action : actions) {
        // The first action whose key matches is returned. The separator carries no data, so it
        // matches only an empty key.
        if (action->data().toString() == key)
            return action;
    }
    return nullptr;
}

} // namespace tandril
