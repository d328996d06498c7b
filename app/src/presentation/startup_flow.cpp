#include "presentation/startup_flow.h"

#include "presentation/plain_root.h"
#include "presentation/startup_error_app.h"
#include "presentation/tray.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>

namespace tandril {

namespace {

void bringToFront(MainWindow *window)
{
    window->showNormal();
    window->raise();
    window->activateWindow();
}

// The tray's and the close button's reactions until the application root owns them. Without a visible tray, or
// on the error screen, there is nothing to come back to, so closing the window ends the process.
void connectReactions(MainWindow *window, QSystemTrayIcon *tray, bool failed)
{
    if (QAction *show = trayAction(tray, QStringLiteral("show")))
        QObject::connect(show, &QAction::triggered, window, [window] { bringToFront(window); });
    if (QAction *quit = trayAction(tray, QStringLiteral("quit")))
        QObject::connect(quit, &QAction::triggered, window, [] { QCoreApplication::quit(); });
    QObject::connect(window, &MainWindow::closeRequested, window, [window, tray, failed] {
        if (!failed && tray && tray->isVisible())
            window->hide();
        else
            QCoreApplication::quit();
    });
}

} // namespace

QCoro::Task<StartedApplication>
startApplication(MainWindow *window, bridge::CoreLib *lib, DeploymentConfig config, QString assetsDir)
{
    QPointer<MainWindow> guard(window);
    setUpWindow(*window);

    StartedApplication started;
    started.core = co_await bringUpCore(lib, std::move(config));
    if (!guard)
        co_return started;

    started.tray = _setupTray(window, assetsDir);
    if (started.core.failed)
        window->setCentralWidget(new StartupErrorApp(started.core.error, started.core.stackTrace));
    else
        window->setCentralWidget(new PlainRoot(started.core.signedIn));
    connectReactions(window, started.tray, started.core.failed);
    co_return started;
}

} // namespace tandril
