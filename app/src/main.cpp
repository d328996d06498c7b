/*
 * Starts the Qt application and loads the deployment configuration from the arguments, the
 * executable's directory and the environment. It then hands the window to the asynchronous
 * start-up flow and runs the event loop.
 */
#include "bridge/core_lib.h"
#include "infrastructure/config/deployment_config.h"
#include "presentation/main_window.h"
#include "presentation/startup_flow.h"

#include <QApplication>
#include <QDebug>
#include <QDir>

using namespace tandril;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandril"));
    // Closing the window hides it; only the tray's "Quit" ends the process.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString executableDir = QCoreApplication::applicationDirPath();
    DeploymentConfig config;
    try {
        config = loadDeploymentConfig(app.arguments(), executableDir, QProcessEnvironment::systemEnvironment());
    } catch (const Failure &e) {
        qCritical().noquote() << "Tandril:" << e.text();
        // A configuration failure ends the process with exit code 2 before any window exists.
        return 2;
    }

    MainWindow window;
    // The start-up flow runs as a task alongside the event loop. The window is its context and its
    // result is ignored.
    QCoro::connect(
        startApplication(
            &window, &bridge::CoreLib::instance(), config, QDir(executableDir).filePath(QStringLiteral("assets"))),
        &window,
        [](const StartedApplication &) {});
    return QApplication::exec();
}
