#include "support/real_server.h"
#include "support/ui_fixture.h"

#include "infrastructure/api/api_client.h"
#include "presentation/app/mosswick_app.h"
#include "presentation/app/router.h"
#include "presentation/screens/login_screen.h"
#include "presentation/screens/main_shell.h"
#include "presentation/screens/settings_screen.h"
#include "presentation/widgets/list_tile.h"
#include "presentation/widgets/page_stack.h"
#include "presentation/widgets/text_field.h"
#include "support/task_outcome.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMainWindow>
#include <QUuid>

using namespace tandril;
using namespace tandril::testing;

namespace {

// One installation of the application against the real backend: its own settings, clock and client.
struct Installation
{
    explicit Installation(const RealServer &server)
        : transport(ApiConfig{.backendHost = server.host(), .extraCaFile = server.certificateFile()}),
          session(settings, transport, clock, nullptr), client(settings, transport, session), theme(settings)
    {
        settings.set(QStringLiteral("mw_device_id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        settings.set(QStringLiteral("active_group_id"), QStringLiteral("team-from-before"));
        settings.set(QStringLiteral("active_group_ids"), QStringLiteral("[\"team-from-before\"]"));
        settings.set(QStringLiteral("team_name_cache"), QStringLiteral("{\"team-from-before\":\"Old\"}"));
        AppServices s;
        s.settings = &settings;
        s.apiClient = &client;
        s.session = &session;
        s.theme = &theme;
        s.clock = &clock;
        s.setSyncEnabled = [this](bool on) { syncCalls.append(on); };
        s.wipeLocalHistory = [this] { ++wipes; };
        s.websocketUrl = QStringLiteral("wss://") + server.host() + QStringLiteral("/ws");
        window.resize(900, 640);
        root = new MosswickApp(false, s);
        window.setCentralWidget(root);
        window.show();
    }

    LoginScreen *login() const { return qobject_cast<LoginScreen *>(root->signedOutPages()->top()); }

    FakeClock clock{QDateTime::currentDateTimeUtc()};
    InMemorySettingsStore settings;
    HttpTransport transport;
    SessionKeeper session;
    ApiClient client;
    ThemeModeNotifier theme;
    QList<bool> syncCalls;
    int wipes = 0;
    QMainWindow window;
    MosswickApp *root;
};

void fillAndSubmit(LoginScreen *login, const QString &email, const QString &password)
{
    login->findChild<TextField *>(QStringLiteral("Display name"))->setText(QStringLiteral("Alice"));
    login->findChild<TextField *>(QStringLiteral("Email"))->setText(email);
    login->findChild<TextField *>(QStringLiteral("Password"))->setText(password);
    QTest::keyClick(login->findChild<TextField *>(QStringLiteral("Password"))->lineEdit(), Qt::Key_Return);
}

} // namespace

class TestSignInRealServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        try {
            m_server = std::make_unique<RealServer>(
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tandril-server")));
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
        loadOutfit();
    }

    void anAccountSignsUpSignsOutAndSignsBackIn()
    {
        Installation app(*m_server);
        const QString email = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@example.org");
        const QString password = QStringLiteral("correct horse battery");

        QTest::mouseClick(buttonNamed(app.login(), QStringLiteral("switchMode")), Qt::LeftButton);
        fillAndSubmit(app.login(), email, password);
        QTRY_VERIFY_WITH_TIMEOUT(app.root->shell(), 15000);

        // The shell opened at History, the device is registered, the old history and team choices are gone.
        QCOMPARE(app.root->shell()->router()->location(), QStringLiteral("/"));
        // Sync is switched on by the signed-in face once it is built, which may come a moment after the shell.
        QTRY_COMPARE_WITH_TIMEOUT(app.syncCalls, QList<bool>{true}, 15000);
        QCOMPARE(app.wipes, 1);
        for (const char *key : {"active_group_id", "active_group_ids", "team_name_cache"})
            QCOMPARE(settingOf(app.settings, key), QString());
        QCOMPARE(settingOf(app.settings, "mw_email"), email);
        QVERIFY(!settingOf(app.settings, "mw_user_id").isEmpty());
        QCOMPARE(settingOf(app.settings, "auth_device_id"), settingOf(app.settings, "mw_device_id"));
        auto devices = start(app.client.get(QStringLiteral("/api/v1/devices")));
        QTRY_VERIFY_WITH_TIMEOUT(devices->done, 15000);
        devices->rethrow();
        const QJsonArray list = devices->value->body.toObject().value(QStringLiteral("devices")).toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject().value(QStringLiteral("device_id")).toString(),
                 settingOf(app.settings, "mw_device_id"));

        // Signing out: the server accepts the logout with the bearer, the account keys go.
        app.root->shell()->router()->go(QStringLiteral("/settings"));
        auto *settings = qobject_cast<SettingsScreen *>(app.root->shell()->router()->currentWidget());
        auto signOut = start(settings->confirmSignOut());
        QTRY_VERIFY(openOverlay(&app.window));
        QTest::mouseClick(buttonNamed(openOverlay(&app.window), QStringLiteral("Sign Out")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(app.root->signedOutPages(), 15000);
        QCOMPARE(settingOf(app.settings, "mw_refresh_token"), QString());

        // A wrong password shows the server's message; the right one signs in again.
        fillAndSubmit(app.login(), email, QStringLiteral("not the password"));
        QTRY_VERIFY_WITH_TIMEOUT(!app.login()->errorText().isEmpty(), 15000);
        QVERIFY(app.login()->errorText() != QStringLiteral("Network error"));
        QVERIFY(!app.root->shell());
        fillAndSubmit(app.login(), email, password);
        QTRY_VERIFY_WITH_TIMEOUT(app.root->shell(), 15000);
        QCOMPARE(app.wipes, 2);
    }

private:
    std::unique_ptr<RealServer> m_server;
};

QTEST_MAIN(TestSignInRealServer)
#include "test_sign_in_real_server.moc"
