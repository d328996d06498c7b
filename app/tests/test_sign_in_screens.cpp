#include "support/ui_fixture.h"

#include "infrastructure/api/error_message.h"
#include "infrastructure/api/http_failure.h"
#include "presentation/screens/forgot_password_screen.h"
#include "presentation/screens/login_screen.h"
#include "presentation/widgets/icon_button.h"
#include "presentation/widgets/page_stack.h"
#include "presentation/widgets/progress_button.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/text_field.h"
#include "support/task_outcome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpServer>

using namespace tandril;
using namespace tandril::testing;

namespace {

const QString loginPath = QStringLiteral("/api/v1/auth/login");
const QString registerPath = QStringLiteral("/api/v1/auth/register");
const QString devicesPath = QStringLiteral("/api/v1/devices");
const QString forgotPath = QStringLiteral("/api/v1/auth/forgot-password");
const QString resetPath = QStringLiteral("/api/v1/auth/reset-password");

const QByteArray tokensJson = R"({"access_token":"acc-1","refresh_token":"ref-1","user_id":"user-7"})";

QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

TextField *field(QWidget *screen, const char *label)
{
    return screen->findChild<TextField *>(QString::fromLatin1(label));
}

QString shownError(QWidget *screen)
{
    auto *label = screen->findChild<QLabel *>(QStringLiteral("errorText"));
    return label && !label->isHidden() ? label->text() : QString();
}

// A signed-out window as the application root shows it: the sign-in screen at the bottom of a page stack.
struct SignedOutWindow
{
    explicit SignedOutWindow(UiFixture &f)
    {
        window.resize(900, 640);
        auto *pages = new PageStack(&window);
        pages->resize(900, 640);
        login = new LoginScreen(f.services(), [this] { ++signedIn; });
        pages->push(login);
        stack = pages;
        window.show();
    }

    QWidget window;
    PageStack *stack;
    LoginScreen *login;
    int signedIn = 0;
};

} // namespace

class TestSignInScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        try {
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void validationRunsOnSubmitAndBlocksTheRequest_data()
    {
        QTest::addColumn<bool>("createAccount");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");

        const QString ok;
        const QString required = QStringLiteral("Required");
        const QString badEmail = QStringLiteral("Enter a valid email");
        const QString shortPassword = QStringLiteral("Min 8 characters");
        QTest::newRow("sign in: a letter and @ is an e-mail") << false << ""
                                                              << "a@"
                                                              << "12345678" << ok << ok << ok;
        QTest::newRow("sign in: no @") << false << ""
                                       << "alice.example.com"
                                       << "12345678" << ok << badEmail << ok;
        QTest::newRow("sign in: 7 characters") << false << ""
                                               << "a@b.c"
                                               << "1234567" << ok << ok << shortPassword;
        QTest::newRow("sign in: 8 spaces pass") << false << ""
                                                << "a@b.c"
                                                << "        " << ok << ok << ok;
        QTest::newRow("sign in: name not checked") << false << "   "
                                                   << "a@b.c"
                                                   << "12345678" << ok << ok << ok;
        QTest::newRow("create: spaces are no name") << true << "   "
                                                    << "a@b.c"
                                                    << "12345678" << required << ok << ok;
        QTest::newRow("create: 7 characters") << true << "Al"
                                              << "a@b.c"
                                              << "1234567" << ok << ok << shortPassword;
        QTest::newRow("create: everything wrong") << true << ""
                                                  << "x"
                                                  << "" << required << badEmail << shortPassword;
        QTest::newRow("create: all fine") << true << "Al"
                                          << "a@b.c"
                                          << "12345678" << ok << ok << ok;
    }

    void validationRunsOnSubmitAndBlocksTheRequest()
    {
        QFETCH(bool, createAccount);
        QFETCH(QString, displayName);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, nameError);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);

        UiFixture f(*m_certificate);
        f.server.script(loginPath, {jsonReply(401, R"({"message":"nope"})")});
        f.server.script(registerPath, {jsonReply(409, R"({"message":"taken"})")});
        SignedOutWindow w(f);
        if (createAccount)
            QTest::mouseClick(buttonNamed(w.login, QStringLiteral("switchMode")), Qt::LeftButton);
        field(w.login, "Display name")->setText(displayName);
        field(w.login, "Email")->setText(email);
        field(w.login, "Password")->setText(password);
        QCOMPARE(field(w.login, "Email")->error(), QString()); // nothing is checked while typing

        auto submitted = start(w.login->submit());
        QTRY_VERIFY(submitted->done);

        QCOMPARE(field(w.login, "Display name")->error(), nameError);
        QCOMPARE(field(w.login, "Email")->error(), emailError);
        QCOMPARE(field(w.login, "Password")->error(), passwordError);
        const bool valid = nameError.isEmpty() && emailError.isEmpty() && passwordError.isEmpty();
        QCOMPARE(f.server.requests().size(), valid ? 1 : 0);
    }

    void signInStoresTheAccountRegistersTheDeviceAndClearsThePreviousOne()
    {
        UiFixture f(*m_certificate);
        f.settings.set(QStringLiteral("mw_device_id"), QStringLiteral("dev-42"));
        f.settings.set(QStringLiteral("active_group_id"), QStringLiteral("team-old"));
        f.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("[\"team-old\"]"));
        f.settings.set(QStringLiteral("team_name_cache"), QStringLiteral("{\"team-old\":\"Old\"}"));
        f.server.script(loginPath, {jsonReply(200, tokensJson)});
        f.server.script(devicesPath, {jsonReply(500, R"({"message":"device store down"})")});
        SignedOutWindow w(f);
        field(w.login, "Email")->setText(QStringLiteral("  alice@example.com "));
        field(w.login, "Password")->setText(QStringLiteral(" secret pw "));

        // Enter in the password field submits the form.
        QTest::keyClick(field(w.login, "Password")->lineEdit(), Qt::Key_Return);
        QVERIFY(w.login->isBusy());
        QTRY_COMPARE(w.signedIn, 1);

        const auto logins = f.server.requestsTo(loginPath);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(bodyOf(logins[0]).value(QStringLiteral("email")).toString(), QStringLiteral("alice@example.com"));
        QCOMPARE(bodyOf(logins[0]).value(QStringLiteral("password")).toString(), QStringLiteral(" secret pw "));
        QCOMPARE(bodyOf(logins[0]).value(QStringLiteral("device_id")).toString(), QStringLiteral("dev-42"));
        QCOMPARE(f.server.requestsTo(devicesPath).size(), 1); // its failure did not stop the sign-in
        QCOMPARE(settingOf(f.settings, "mw_access_token"), QStringLiteral("acc-1"));
        QCOMPARE(settingOf(f.settings, "mw_refresh_token"), QStringLiteral("ref-1"));
        QCOMPARE(settingOf(f.settings, "mw_user_id"), QStringLiteral("user-7"));
        QCOMPARE(settingOf(f.settings, "mw_email"), QStringLiteral("alice@example.com"));
        QCOMPARE(settingOf(f.settings, "backend_ws_url"), QStringLiteral("wss://backend.test/ws"));
        QCOMPARE(settingOf(f.settings, "access_token"), QStringLiteral("acc-1"));
        QCOMPARE(settingOf(f.settings, "auth_device_id"), QStringLiteral("dev-42"));
        QCOMPARE(f.wipeCalls, 1);
        for (const char *key : {"active_group_id", "active_group_ids", "team_name_cache"}) {
            QVERIFY(f.settings.values().contains(QString::fromLatin1(key)));
            QCOMPARE(settingOf(f.settings, key), QString());
        }
        QVERIFY(!w.login->isBusy());
    }

    void withoutADeviceIdTheLoginCarriesNoneAndTheCoreGetsEmpty()
    {
        UiFixture f(*m_certificate);
        f.server.script(loginPath, {jsonReply(200, tokensJson)});
        f.server.script(devicesPath, {jsonReply(200, R"({})")});
        f.wipeFails = true; // a failing wipe skips the team keys but not the sign-in
        f.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("[\"t\"]"));
        SignedOutWindow w(f);
        field(w.login, "Email")->setText(QStringLiteral("a@b.c"));
        field(w.login, "Password")->setText(QStringLiteral("12345678"));
        QTest::mouseClick(buttonNamed(w.login, QStringLiteral("Sign in")), Qt::LeftButton);
        QTRY_COMPARE(w.signedIn, 1);

        QVERIFY(!bodyOf(f.server.requestsTo(loginPath).value(0)).contains(QStringLiteral("device_id")));
        QCOMPARE(bodyOf(f.server.requestsTo(devicesPath).value(0)).value(QStringLiteral("device_id")).toString(),
                 QString());
        QVERIFY(f.settings.values().contains(QStringLiteral("auth_device_id")));
        QCOMPARE(settingOf(f.settings, "auth_device_id"), QString());
        QCOMPARE(settingOf(f.settings, "active_group_ids"), QStringLiteral("[\"t\"]"));
    }

    void aRejectedSignInShowsTheBackendsMessageAndEnablesTheButton_data()
    {
        QTest::addColumn<bool>("createAccount");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wrong password") << false << 401 << QByteArray(R"({"message":"Invalid email or password"})")
                                        << QStringLiteral("Invalid email or password");
        QTest::newRow("account exists") << true << 409 << QByteArray(R"({"message":"Email already registered"})")
                                        << QStringLiteral("Email already registered");
    }

    void aRejectedSignInShowsTheBackendsMessageAndEnablesTheButton()
    {
        QFETCH(bool, createAccount);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        UiFixture f(*m_certificate);
        f.server.script(createAccount ? registerPath : loginPath, {jsonReply(status, body)});
        SignedOutWindow w(f);
        if (createAccount) {
            QTest::mouseClick(buttonNamed(w.login, QStringLiteral("switchMode")), Qt::LeftButton);
            field(w.login, "Display name")->setText(QStringLiteral("Al"));
        }
        field(w.login, "Email")->setText(QStringLiteral("a@b.c"));
        field(w.login, "Password")->setText(QStringLiteral("wrong-password"));
        auto submitted = start(w.login->submit());
        QTRY_VERIFY(submitted->done);

        QCOMPARE(shownError(w.login), shown);
        QCOMPARE(w.signedIn, 0);
        QVERIFY(buttonNamed(w.login, QStringLiteral("Sign in"))->isEnabled());
        QVERIFY(f.settings.values().isEmpty());

        // Switching the mode clears the message and keeps what was typed.
        QTest::mouseClick(buttonNamed(w.login, QStringLiteral("switchMode")), Qt::LeftButton);
        QCOMPARE(shownError(w.login), QString());
        QCOMPARE(field(w.login, "Email")->text(), QStringLiteral("a@b.c"));
    }

    void withoutAServerTheClientsOwnTextOrNetworkErrorIsShown()
    {
        UiFixture f(*m_certificate);
        // A port that nothing listens on any more.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString deadHost = QStringLiteral("127.0.0.1:") + QString::number(probe.serverPort());
        probe.close();
        HttpTransport deadTransport(ApiConfig{.backendHost = deadHost, .extraCaFile = {}});
        ApiClient deadClient(f.settings, deadTransport, f.session);
        AppServices services = f.services();
        services.apiClient = &deadClient;
        int signedIn = 0;
        LoginScreen login(services, [&] { ++signedIn; });
        login.findChild<TextField *>(QStringLiteral("Email"))->setText(QStringLiteral("a@b.c"));
        login.findChild<TextField *>(QStringLiteral("Password"))->setText(QStringLiteral("12345678"));
        auto submitted = start(login.submit());
        QTRY_VERIFY(submitted->done);

        // The same text the error message rule makes of a connection that failed without a response.
        auto expected = start(deadTransport.send(HttpRequest{.method = "GET", .path = QStringLiteral("/")}));
        QTRY_VERIFY(expected->done);
        QString expectedText;
        try {
            expected->rethrow();
        } catch (const HttpFailure &failure) {
            expectedText = errorMessageFor(failure);
        }
        QVERIFY(!expectedText.isEmpty());
        QCOMPARE(login.errorText(), expectedText);
        QCOMPARE(signedIn, 0);
        QVERIFY(!login.isBusy());
    }

    void passwordToggleSwapsIconTooltipAndMasking()
    {
        UiFixture f(*m_certificate);
        SignedOutWindow w(f);
        TextField *password = field(w.login, "Password");
        QVERIFY(password->isMasked());
        QCOMPARE(password->visibilityToggle()->toolTip(), QStringLiteral("Show password"));
        QTest::mouseClick(password->visibilityToggle(), Qt::LeftButton);
        QVERIFY(!password->isMasked());
        QCOMPARE(password->visibilityToggle()->toolTip(), QStringLiteral("Hide password"));
    }

    void passwordResetRunsInTwoStagesAndReturnsWithASnackBar()
    {
        UiFixture f(*m_certificate);
        f.server.script(forgotPath, {jsonReply(200, R"({"message":"sent"})")});
        f.server.script(resetPath,
                        {jsonReply(400, R"({"message":"Invalid or expired code"})"), jsonReply(200, R"({})")});
        SignedOutWindow w(f);
        field(w.login, "Email")->setText(QStringLiteral("  bob@example.com  "));
        QTest::mouseClick(buttonNamed(w.login, QStringLiteral("Forgot password?")), Qt::LeftButton);
        auto *reset = qobject_cast<ForgotPasswordScreen *>(w.stack->top());
        QVERIFY(reset);
        QCOMPARE(field(reset, "Email")->text(), QStringLiteral("bob@example.com"));
        QVERIFY(field(reset, "6-digit code")->isHidden());

        // Stage one: the code is requested for the trimmed address.
        auto sent = start(reset->sendCode());
        QTRY_VERIFY(sent->done);
        QCOMPARE(reset->stage(), ForgotPasswordScreen::Stage::reset);
        QCOMPARE(bodyOf(f.server.requestsTo(forgotPath).value(0)).value(QStringLiteral("email")).toString(),
                 QStringLiteral("bob@example.com"));
        QVERIFY(reset->infoText().startsWith(QStringLiteral("If that email has an account")));
        QVERIFY(!field(reset, "Email")->isEnabled());
        QVERIFY(!field(reset, "6-digit code")->isHidden());

        // Stage two: the screen's own checks, then the backend's refusal, then success.
        field(reset, "6-digit code")->setText(QStringLiteral("  123 "));
        field(reset, "New password")->setText(QStringLiteral("newpassword"));
        auto tooShort = start(reset->reset());
        QTRY_VERIFY(tooShort->done);
        QCOMPARE(reset->errorText(), QStringLiteral("Enter the code from your email"));
        field(reset, "6-digit code")->setText(QStringLiteral(" 1234 "));
        field(reset, "New password")->setText(QStringLiteral("1234567"));
        auto weak = start(reset->reset());
        QTRY_VERIFY(weak->done);
        QCOMPARE(reset->errorText(), QStringLiteral("New password must be at least 8 characters"));
        QCOMPARE(f.server.requestsTo(resetPath).size(), 0);

        field(reset, "New password")->setText(QStringLiteral("new password"));
        auto refused = start(reset->reset());
        QTRY_VERIFY(refused->done);
        QCOMPARE(reset->errorText(), QStringLiteral("Invalid or expired code"));
        QVERIFY(!reset->infoText().isEmpty()); // the info line stays through a failed reset
        QCOMPARE(reset->stage(), ForgotPasswordScreen::Stage::reset);

        QPointer<ForgotPasswordScreen> page(reset);
        QTest::keyClick(field(reset, "New password")->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!page || page->isHidden() || w.stack->top() == w.login);
        QCOMPARE(w.stack->top(), w.login);
        const QJsonObject sentReset = bodyOf(f.server.requestsTo(resetPath).last());
        QCOMPARE(sentReset.value(QStringLiteral("email")).toString(), QStringLiteral("bob@example.com"));
        QCOMPARE(sentReset.value(QStringLiteral("code")).toString(), QStringLiteral("1234"));
        QCOMPARE(sentReset.value(QStringLiteral("new_password")).toString(), QStringLiteral("new password"));
        SnackBar *bar = SnackBar::current(&w.window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Password reset. Please sign in with your new password."));
        QCOMPARE(bar->duration(), std::chrono::milliseconds(4000));
        QCOMPARE(field(w.login, "Email")->text(), QStringLiteral("  bob@example.com  "));
    }

    void sendCodeChecksTheAddressAndShowsTheBackendsMessage()
    {
        UiFixture f(*m_certificate);
        f.server.script(forgotPath, {jsonReply(429, R"({"message":"Too many requests"})")});
        ForgotPasswordScreen screen(f.services(), QStringLiteral("no-at-sign"));
        auto rejected = start(screen.sendCode());
        QTRY_VERIFY(rejected->done);
        QCOMPARE(screen.errorText(), QStringLiteral("Enter a valid email"));
        QCOMPARE(f.server.requests().size(), 0);

        screen.findChild<TextField *>(QStringLiteral("Email"))->setText(QStringLiteral("c@d.e"));
        auto limited = start(screen.sendCode());
        QTRY_VERIFY(limited->done);
        QCOMPARE(screen.errorText(), QStringLiteral("Too many requests"));
        QCOMPARE(screen.stage(), ForgotPasswordScreen::Stage::sendCode);
    }

private:
    std::unique_ptr<TestCertificate> m_certificate;
};

QTEST_MAIN(TestSignInScreens)
#include "test_sign_in_screens.moc"
