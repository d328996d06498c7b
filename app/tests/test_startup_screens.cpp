/*
 * Qt tests that start the application against a core library and check which screen the main
 * window ends up on. Each test builds a MainWindow and a bridge::CoreLib whose loader opens a
 * given path, runs startApplication to completion through test::awaitTask, then inspects the
 * returned StartedApplication and the window's central widget. A missing library must still give a
 * visible window on StartupErrorApp plus a tray; the library beside the test binary must give
 * PlainRoot, a database file and stored settings.
 */
#include "bridge/generated/api.h"
#include "presentation/plain_root.h"
#include "presentation/startup_error_app.h"
#include "presentation/startup_flow.h"
#include "presentation/tray.h"
#include "support/await_task.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tandril;

namespace {

// Resolves a name against the test executable's directory, so assets, the core library and
// screenshots are found there whatever the working directory is.
QString besideTest(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Renders the window to screenshots/<name>.png beside the test, for a person to look at.
void saveScreenshot(QMainWindow &window, const QString &name)
{
    // A central widget set on a shown window appears with the next turn of the event loop.
    QTRY_VERIFY(window.centralWidget()->isVisible());
    QCoreApplication::processEvents();
    QDir(QCoreApplication::applicationDirPath()).mkpath(QStringLiteral("screenshots"));
    window.grab().save(besideTest(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

} // namespace

class TestStartupScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The core path cannot exist, so opening fails; startup must still finish with the window
    // titled, sized and shown, and the error details naming both the path and the system's reason.
    void aMissingCoreStillOpensTheWindowOnTheErrorScreen()
    {
        const QString missing = QStringLiteral("/nonexistent-tandril-dir/app_core.so");
        // The path is captured by value, so the loader does not depend on the local variable's
        // lifetime.
        bridge::CoreLib lib([missing] { return bridge::openCoreLibrary(missing); });
        MainWindow window;

        const StartedApplication started =
            test::awaitTask(startApplication(&window, &lib, DeploymentConfig{}, besideTest(QStringLiteral("assets"))));

        QVERIFY(started.core.failed);
        QVERIFY(!started.core.signedIn);
        QCOMPARE(window.windowTitle(), QStringLiteral("Tandril"));
        QCOMPARE(window.size(), QSize(900, 640));
        QCOMPARE(window.minimumSize(), QSize(640, 480));
        QVERIFY(window.isVisible());
        auto *screen = qobject_cast<StartupErrorApp *>(window.centralWidget());
        QVERIFY(screen);
        QVERIFY2(screen->detailsText().contains(QStringLiteral("/nonexistent-tandril-dir/app_core.so")),
                 qPrintable(screen->detailsText()));
        QVERIFY2(screen->detailsText().contains(QStringLiteral("No such file or directory")),
                 qPrintable(screen->detailsText()));
        QVERIFY(screen->detailsText().endsWith(QStringLiteral("\n\n")));

        // The tray is made all the same.
        QVERIFY(started.tray);
        QCOMPARE(started.tray->toolTip(), QStringLiteral("Tandril"));
        QVERIFY(!started.tray->icon().isNull());
        // Flattens the tray menu into "data:text" entries, with "---" for separators, so one
        // comparison checks order, ids and labels together.
        QStringList entries;
        for (QAction *action : started.tray->contextMenu()->actions())
            entries.append(action->isSeparator() ? QStringLiteral("---")
                                                 : action->data().toString() + QLatin1Char(':') + action->text());
        QCOMPARE(
            entries,
            (QStringList{QStringLiteral("show:Open Tandril"), QStringLiteral("---"), QStringLiteral("quit:Quit")}));

        saveScreenshot(window, QStringLiteral("startup_error"));
    }

    // close() must be refused: the window emits closeRequested once and stays visible, leaving the
    // decision to whoever listens.
    void theCloseButtonDoesNotCloseTheWindow()
    {
        MainWindow window;
        setUpWindow(window);
        int requests = 0;
        connect(&window, &MainWindow::closeRequested, this, [&] { ++requests; });

        QVERIFY(!window.close());

        QCOMPARE(requests, 1);
        QVERIFY(window.isVisible());
    }

    // Loads the core beside the test with a fresh temporary data directory, so no earlier database
    // exists, then checks the unauthenticated PlainRoot, the created database and settings written
    // during startup.
    void aWorkingCoreLeadsToThePlainWindowAndAnIdentifiedDevice()
    {
        QTemporaryDir dataDir;
        const QString core = besideTest(QStringLiteral("app_core.so"));
        DeploymentConfig config;
        config.dataDir = dataDir.path();
        MainWindow window;
        bridge::CoreLib lib([core] { return bridge::openCoreLibrary(core); });

        const StartedApplication started =
            test::awaitTask(startApplication(&window, &lib, config, besideTest(QStringLiteral("assets"))));

        QVERIFY2(!started.core.failed, qPrintable(started.core.error));
        QVERIFY(!started.core.signedIn);
        auto *root = qobject_cast<PlainRoot *>(window.centralWidget());
        QVERIFY(root);
        QVERIFY(!root->isAuthenticated());
        QVERIFY(QFileInfo::exists(dataDir.filePath(QStringLiteral("mosswick.db"))));
        // Matches the lowercase text form of a version-4 UUID: the third group starts with 4 and
        // the fourth with 8, 9, a or b.
        static const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        // A missing setting becomes an empty string, which the pattern rejects, so an absent
        // device id fails the check too.
        const QString deviceId = lib.api().getSetting({.key = QStringLiteral("mw_device_id")}).value_or(QString());
        QVERIFY2(v4.match(deviceId).hasMatch(), qPrintable(deviceId));
        QCOMPARE(lib.api().getSetting({.key = QStringLiteral("s3_bucket")}),
                 std::optional(QStringLiteral("tandril-data")));
        saveScreenshot(window, QStringLiteral("plain_root"));
    }
};

QTEST_MAIN(TestStartupScreens)
#include "test_startup_screens.moc"
