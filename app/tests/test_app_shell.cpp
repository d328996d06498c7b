/*
 * Drives the application's root widget end to end through a shared test fixture that supplies fake
 * settings, a stub HTTP server, a controllable clock, a session keeper, and records of sync and
 * update-check calls. Most tests build the root inside a real main window, seed stored session
 * values and script server replies. They then advance the fake clock and pump events to check
 * which face shows (sign-in pages or shell) and what was stored or requested. One certificate is
 * created before any test runs and handed to every fixture, and the helpers read and write only
 * through the fixture passed to them.
 */
#include "support/ui_fixture.h"

#include "presentation/app/mosswick_app.h"
#include "presentation/app/router.h"
#include "presentation/screens/login_screen.h"
#include "presentation/screens/main_shell.h"
#include "presentation/screens/settings_screen.h"
#include "presentation/widgets/list_tile.h"
#include "presentation/widgets/navigation_rail.h"
#include "presentation/widgets/page_stack.h"
#include "presentation/widgets/text_field.h"
#include "support/tokens.h"

#include <QMainWindow>
#include <QSignalSpy>

using namespace tandril;
using namespace tandril::testing;
using namespace std::chrono_literals;

namespace {

// Server paths that tests script replies for and look up recorded requests against.
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");
const QString logoutPath = QStringLiteral("/api/v1/auth/logout");

// The application's window with the root as its central widget, the way start-up builds it.
struct AppWindow
{
    // signedIn picks whether the root starts on the shell or on the signed-out pages. attachWindow
    // is called only after setCentralWidget has placed the root in the window. Showing and
    // activating the window lets later key and mouse events reach it.
    AppWindow(UiFixture &f, bool signedIn)
    {
        window.resize(900, 640);
        root = new MosswickApp(signedIn, f.services());
        window.setCentralWidget(root);
        root->attachWindow(&window);
        window.show();
        window.activateWindow();
    }

    QMainWindow window;
    // The window owns this through setCentralWidget, so nothing here deletes it.
    MosswickApp *root;
};

// Seeds a complete signed-in session: the given access token with a fixed refresh token, a user
// id, an email, the same device id under both device keys, and a websocket URL.
void storeSession(UiFixture &f, const QString &accessToken)
{
    f.signIn(accessToken, QStringLiteral("refresh-1"));
    f.settings.set(QStringLiteral("mw_user_id"), QStringLiteral("user-7"));
    f.settings.set(QStringLiteral("mw_email"), QStringLiteral("alice@example.com"));
    f.settings.set(QStringLiteral("mw_device_id"), QStringLiteral("dev-42"));
    f.settings.set(QStringLiteral("auth_device_id"), QStringLiteral("dev-42"));
    f.settings.set(QStringLiteral("backend_ws_url"), QStringLiteral("wss://backend.test/ws"));
}

QString freshToken(UiFixture &f)
{
    // Expires one hour after the fake clock's now; for example, now 1000 gives expiry 4600.
    return tokenExpiringAt(f.clock.now().toSecsSinceEpoch() + 3600);
}

QString expiredToken(UiFixture &f)
{
    // Expired ten seconds before now; for example, now 1000 gives 990, so a signed-in start has to
    // refresh.
    return tokenExpiringAt(f.clock.now().toSecsSinceEpoch() - 10);
}

// Lets queued work (the "after the first frame" steps) run.
void settle()
{
    // Uses a fixed number of passes so work that queues more work a few hops deep still runs,
    // without moving the fake clock.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestAppShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A Failure while building the certificate becomes a test failure instead of an exception
        // escaping the runner.
        try {
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void aSignedInStartResumesSyncUnlessTheUserSwitchedItOff_data()
    {
        QTest::addColumn<QString>("syncEnabled"); // "<none>" leaves the setting out
        QTest::addColumn<bool>("refreshHangs");
        QTest::addColumn<int>("callsAtOnce");
        QTest::addColumn<int>("callsAfterThreeSeconds");
        // Only the exact lowercase "false" counts as off. When the refresh hangs, sync is not
        // called at once but is called by the three-second mark, so the count goes from 0 to 1.
        QTest::newRow("switched off") << "false" << false << 0 << 0;
        QTest::newRow("switched off, refresh hanging") << "false" << true << 0 << 0;
        QTest::newRow("never set") << "<none>" << false << 1 << 1;
        QTest::newRow("on") << "true" << false << 1 << 1;
        QTest::newRow("other case is not off") << "FALSE" << false << 1 << 1;
        QTest::newRow("refresh hanging: at most 3 s later") << "<none>" << true << 0 << 1;
    }

    void aSignedInStartResumesSyncUnlessTheUserSwitchedItOff()
    {
        QFETCH(QString, syncEnabled);
        QFETCH(bool, refreshHangs);
        QFETCH(int, callsAtOnce);
        QFETCH(int, callsAfterThreeSeconds);
        UiFixture f(*m_certificate);
        // An expired token makes the start send a refresh, which the handler below leaves
        // unanswered.
        storeSession(f, refreshHangs ? expiredToken(f) : freshToken(f));
        if (syncEnabled != QStringLiteral("<none>"))
            f.settings.set(QStringLiteral("sync_enabled"), syncEnabled);
        // Returning no reply makes the stub hold each request instead of answering it.
        f.server.setHandler([](const RecordedRequest &) -> std::optional<StubReply> { return std::nullopt; });

        AppWindow w(f, true);
        QVERIFY(w.root->shell());
        QVERIFY(f.session.isKeeperRunning());
        // Waits until the refresh has reached the server and been held before sync calls are
        // counted.
        if (refreshHangs)
            QTRY_COMPARE(f.server.heldCount(), 1);
        settle();
        QCOMPARE(f.syncCalls.size(), callsAtOnce);

        // Advancing 2999 ms and then 1 ms pins the bound exactly: nothing may change before three
        // seconds, and the delayed call must arrive right at it.
        f.clock.advance(2999ms);
        settle();
        QCOMPARE(f.syncCalls.size(), callsAtOnce);
        f.clock.advance(1ms);
        QTRY_COMPARE(f.syncCalls.size(), callsAfterThreeSeconds);
        // A signed-in start only ever asks sync to turn on, and it checks for updates exactly once
        // whatever the sync setting.
        QVERIFY(!f.syncCalls.contains(false));
        QCOMPARE(f.updateChecks, 1);

        // Let what still waits finish: the held refresh, and the 3-second bound of a refresh that won.
        const StubReply refreshed = jsonReply(200, refreshAnswer(freshToken(f), QStringLiteral("refresh-2")));
        // The new handler answers later requests, and releaseHeld answers the one already held.
        f.server.setHandler([refreshed](const RecordedRequest &) -> std::optional<StubReply> { return refreshed; });
        f.server.releaseHeld(refreshed);
        // Only a held refresh that is answered stores the new refresh token; with a fresh token
        // none was held, so the original stays.
        QTRY_COMPARE(settingOf(f.settings, "mw_refresh_token"),
                     refreshHangs ? QStringLiteral("refresh-2") : QStringLiteral("refresh-1"));
        // Running out the three-second wait leaves no sleep pending on the fake clock.
        f.clock.advance(3s);
        QTRY_COMPARE(f.clock.pendingSleeps(), 0);
    }

    void aRejectedRefreshShowsTheSignInScreenOnce()
    {
        UiFixture f(*m_certificate);
        storeSession(f, expiredToken(f));
        f.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        // A 401 to the refresh is what ends the stored session here.
        f.server.script(refreshPath, {jsonReply(401, R"({"message":"refresh token revoked"})")});
        AppWindow w(f, true);
        // The spy attaches after construction, so it counts only face changes caused by the
        // refresh outcome.
        QSignalSpy faces(w.root, &MosswickApp::faceChanged);

        QTRY_VERIFY(w.root->signedOutPages());
        QVERIFY(qobject_cast<LoginScreen *>(w.root->signedOutPages()->top()));
        f.clock.advance(5min); // keeper ticks keep finding the session ended
        settle();
        // Exactly one switch to the signed-out face, despite the repeated keeper ticks.
        QCOMPARE(faces.size(), 1);
        QVERIFY(!w.root->isAuthenticated());
    }

    void signingInShowsTheShellAtHistoryAndSwitchesSyncOnAnyway()
    {
        UiFixture f(*m_certificate);
        f.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        f.settings.set(QStringLiteral("mw_device_id"), QStringLiteral("dev-42"));
        // The login reply carries a fresh access token, and the devices path answers 201.
        f.server.script(
            QStringLiteral("/api/v1/auth/login"),
            {jsonReply(200,
                       R"({"access_token":")" + freshToken(f).toUtf8() + R"(","refresh_token":"r","user_id":"u"})")});
        f.server.script(QStringLiteral("/api/v1/devices"), {jsonReply(201, "{}")});
        AppWindow w(f, false);
        QVERIFY(!f.session.isKeeperRunning());
        auto *login = qobject_cast<LoginScreen *>(w.root->signedOutPages()->top());
        QVERIFY(login);
        login->findChild<TextField *>(QStringLiteral("Email"))->setText(QStringLiteral("a@b.c"));
        login->findChild<TextField *>(QStringLiteral("Password"))->setText(QStringLiteral("12345678"));
        // Pressing Return in the password field submits the form.
        QTest::keyClick(login->findChild<TextField *>(QStringLiteral("Password"))->lineEdit(), Qt::Key_Return);

        QTRY_VERIFY(w.root->shell());
        // After sign-in the router sits at the root location, which maps to tab 0.
        QCOMPARE(w.root->shell()->router()->location(), QStringLiteral("/"));
        QCOMPARE(w.root->shell()->rail()->selectedIndex(), 0);
        QVERIFY(f.session.isKeeperRunning());
        QTRY_COMPARE(f.syncCalls, QList<bool>{true});
        QTRY_COMPARE(f.updateChecks, 1);
    }

    void aLocationSelectsItsTab_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("tab");
        QTest::newRow("root") << "/" << 0;
        QTest::newRow("teams") << "/teams" << 1;
        QTest::newRow("deeper teams") << "/teams/t-1/members" << 1;
        QTest::newRow("settings") << "/settings" << 2;
        QTest::newRow("deeper settings") << "/settings/account" << 2;
        // Locations outside teams and settings, including the empty one, fall back to tab 0.
        QTest::newRow("unknown") << "/history" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void aLocationSelectsItsTab()
    {
        QFETCH(QString, location);
        QFETCH(int, tab);
        QCOMPARE(tabIndexForLocation(location), tab);
    }

    void theRailAndTheSettingsSyncRowNavigate()
    {
        UiFixture f(*m_certificate);
        storeSession(f, freshToken(f));
        f.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        AppWindow w(f, true);
        MainShell *shell = w.root->shell();
        // The root location shows the history placeholder.
        QVERIFY(shell->router()->currentWidget()->objectName() == QStringLiteral("HistoryPlaceholder"));

        QTest::mouseClick(shell->rail()->destination(2), Qt::LeftButton);
        QCOMPARE(shell->router()->location(), QStringLiteral("/settings"));
        auto *settings = qobject_cast<SettingsScreen *>(shell->router()->currentWidget());
        QVERIFY(settings);
        QCOMPARE(shell->rail()->selectedIndex(), 2);

        // The settings sync row navigates to the teams tab instead of acting in place.
        QTest::mouseClick(settings->row(QStringLiteral("sync")), Qt::LeftButton);
        QCOMPARE(shell->router()->location(), QStringLiteral("/teams"));
        QCOMPARE(shell->rail()->selectedIndex(), 1);
        QCOMPARE(shell->router()->currentWidget()->objectName(), QStringLiteral("TeamPlaceholder"));
        QCOMPARE(shell->router()->count(), 1); // the settings screen's state went with its tab
    }

    void signingOutClearsTheAccountButKeepsTheDevice()
    {
        UiFixture f(*m_certificate);
        const QString token = freshToken(f);
        storeSession(f, token);
        f.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        // These settings describe the device rather than the account and are seeded so the test
        // can check that they survive sign-out.
        f.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("[\"t-1\"]"));
        f.settings.set(QStringLiteral("first_launch_seen"), QStringLiteral("true"));
        // Logout answers 500, yet the local sign-out below still completes.
        f.server.script(logoutPath, {jsonReply(500, R"({"message":"down"})")});
        AppWindow w(f, true);
        w.root->shell()->router()->go(QStringLiteral("/settings"));
        auto *settings = qobject_cast<SettingsScreen *>(w.root->shell()->router()->currentWidget());

        // Escape answers no: nothing happens.
        QTest::mouseClick(settings->row(QStringLiteral("signOut")), Qt::LeftButton);
        QTRY_VERIFY(openOverlay(&w.window));
        // Waits for focus to move inside the overlay so that the Escape key reaches it.
        QTRY_VERIFY(QApplication::focusWidget() && openOverlay(&w.window)->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!openOverlay(&w.window));
        settle();
        // An unchanged access token shows that cancelling signed nothing out.
        QCOMPARE(settingOf(f.settings, "mw_access_token"), token);

        QTest::mouseClick(settings->row(QStringLiteral("signOut")), Qt::LeftButton);
        QTRY_VERIFY(openOverlay(&w.window));
        ModalOverlay *confirm = openOverlay(&w.window);
        QCOMPARE(confirm->objectName(), QStringLiteral("Sign Out"));
        // The confirming button is marked with the danger kind.
        QCOMPARE(buttonNamed(confirm, QStringLiteral("Sign Out"))->property("kind").toString(),
                 QStringLiteral("danger"));
        QTest::mouseClick(buttonNamed(confirm, QStringLiteral("Sign Out")), Qt::LeftButton);

        QTRY_VERIFY(w.root->signedOutPages());
        QCOMPARE(f.syncCalls, QList<bool>{false});
        const auto logouts = f.server.requestsTo(logoutPath);
        QCOMPARE(logouts.size(), 1);
        // The single logout request carries the token that was stored before sign-out.
        QCOMPARE(logouts[0].header("Authorization"), "Bearer " + token.toUtf8());
        for (const char *key :
             {"access_token", "auth_device_id", "mw_access_token", "mw_refresh_token", "mw_user_id", "mw_email"}) {
            // Account keys stay present with empty values rather than being removed.
            QVERIFY2(f.settings.values().contains(QString::fromLatin1(key)), key);
            QVERIFY2(settingOf(f.settings, key).isEmpty(), key);
        }
        QCOMPARE(settingOf(f.settings, "mw_device_id"), QStringLiteral("dev-42"));
        QCOMPARE(settingOf(f.settings, "backend_ws_url"), QStringLiteral("wss://backend.test/ws"));
        QCOMPARE(settingOf(f.settings, "active_group_ids"), QStringLiteral("[\"t-1\"]"));
        QCOMPARE(settingOf(f.settings, "sync_enabled"), QStringLiteral("false"));
        QCOMPARE(settingOf(f.settings, "first_launch_seen"), QStringLiteral("true"));
    }

    void theCloseButtonHidesTheWindowAndTheTrayShowsIt()
    {
        UiFixture f(*m_certificate);
        AppWindow w(f, false);
        QVERIFY(w.window.isVisible());
        // close() returns false because the close is refused; the window is only hidden.
        QVERIFY(!w.window.close());
        QVERIFY(!w.window.isVisible());
        QVERIFY(w.root); // still running
        // Tray items other than "show" leave the window hidden.
        w.root->onTrayMenuItem(QStringLiteral("something else"));
        QVERIFY(!w.window.isVisible());
        w.root->onTrayMenuItem(QStringLiteral("show"));
        QVERIFY(w.window.isVisible());
    }

    void togglingTheThemeCrossFadesAndRemembersTheMode()
    {
        UiFixture f(*m_certificate);
        AppWindow w(f, false);
        // The theme starts dark.
        QVERIFY(AppTheme::current().isDark);
        // The window must be exposed before toggling, since the next check expects the cross-fade
        // child right after the toggle.
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        f.theme.toggle();
        QVERIFY(!AppTheme::current().isDark);
        QVERIFY(w.window.findChild<QWidget *>(QStringLiteral("themeCrossFade")));
        // The cross-fade child goes away on its own once the fade ends.
        QTRY_VERIFY(!w.window.findChild<QWidget *>(QStringLiteral("themeCrossFade")));
        QCOMPARE(settingOf(f.settings, "app_theme"), QStringLiteral("light"));
        f.theme.toggle();
        QVERIFY(AppTheme::current().isDark);
        QCOMPARE(settingOf(f.settings, "app_theme"), QStringLiteral("dark"));
    }

private:
    // Built once in initTestCase and shared by every fixture in the run.
    std::unique_ptr<TestCertificate> m_certificate;
};

QTEST_MAIN(TestAppShell)
#include "test_app_shell.moc"
