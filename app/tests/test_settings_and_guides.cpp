/*
 * Widget tests for the settings screen, its password, session and account dialogs, the
 * first-launch guide, the update dialog and the link opener. Each case builds a UiFixture from the
 * shared certificate, shows widgets in a real window and drives them with QTest mouse and key
 * events. It then inspects the overlay returned by openOverlay, the current SnackBar, the stub
 * server's recorded requests and the fixture's settings. Dialogs started through `start` report
 * that they have finished through their TaskOutcome. Tests that replace the URL opener reset it to
 * an empty one at their end.
 */
#include "support/ui_fixture.h"

#include "presentation/screens/settings_dialogs.h"
#include "presentation/screens/settings_screen.h"
#include "presentation/widgets/first_launch_dialog.h"
#include "presentation/widgets/list_tile.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/text_field.h"
#include "presentation/widgets/update_dialog.h"
#include "support/task_outcome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace tandril;
using namespace tandril::testing;

namespace {

// Endpoints the account dialogs call; replies scripted on them decide each dialog's outcome.
const QString changePath = QStringLiteral("/api/v1/auth/change-password");
const QString revokePath = QStringLiteral("/api/v1/auth/revoke-all-sessions");
const QString accountPath = QStringLiteral("/api/v1/auth/account");

// The settings screen alone in a window, with the services of the fixture.
struct SettingsWindow
{
    // The screen is a child of the window, which owns and deletes it, and the sign-out callback
    // counts its calls in signedOut.
    explicit SettingsWindow(UiFixture &f)
    {
        window.resize(900, 640);
        screen = new SettingsScreen(
            f.services(), [this] { ++signedOut; }, &window);
        // The screen is resized as well because it is a plain child rather than part of a layout.
        screen->resize(900, 640);
        window.show();
    }

    QWidget window;
    SettingsScreen *screen;
    int signedOut = 0;
};

// TextFields are looked up by object name, which these tests expect to equal the field's visible
// label.
void setField(QWidget *root, const char *label, const QString &text)
{
    root->findChild<TextField *>(QString::fromLatin1(label))->setText(text);
}

void click(QWidget *root, const QString &label)
{
    // The QVERIFY2 failure message names the label that matched no button.
    QAbstractButton *button = buttonNamed(root, label);
    QVERIFY2(button, qPrintable(label));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks outside the panel of an overlay, on its scrim.
void clickScrim(ModalOverlay *overlay)
{
    // Point (4, 4) lies near the overlay's top-left corner, which these tests take to be outside
    // the panel.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
}

} // namespace

class TestSettingsAndGuides : public QObject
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

    // Before the email and device id are stored, the rows show loading placeholders; a screen
    // built after storing them shows them at once, and clearing the package version leaves only
    // the app name.
    void theRowsShowTheAccountTheDeviceAndTheVersion()
    {
        UiFixture f(*m_certificate);
        {
            SettingsWindow w(f);
            QCOMPARE(w.screen->row(QStringLiteral("account"))->title(), QStringLiteral("Loading..."));
            QCOMPARE(w.screen->row(QStringLiteral("deviceId"))->subtitle(), QStringLiteral("(loading...)"));
            QCOMPARE(w.screen->row(QStringLiteral("about"))->subtitle(), QStringLiteral("Tandril v1.4.2+15"));
        }
        f.settings.set(QStringLiteral("mw_email"), QStringLiteral("alice@example.com"));
        f.settings.set(QStringLiteral("mw_device_id"), QStringLiteral("dev-42"));
        AppServices noVersion = f.services();
        noVersion.packageVersion.clear();
        SettingsScreen screen(noVersion, {});
        QCOMPARE(screen.row(QStringLiteral("account"))->title(), QStringLiteral("alice@example.com"));
        QCOMPARE(screen.row(QStringLiteral("deviceId"))->subtitle(), QStringLiteral("dev-42"));
        QCOMPARE(screen.row(QStringLiteral("about"))->subtitle(), QStringLiteral("Tandril"));
    }

    // Mismatch is checked before length, so the first row reports a mismatch although both entries
    // are short.
    void changingThePasswordChecksBeforeAsking_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        QTest::newRow("one character differs, both short") << "abcdefg"
                                                           << "abcdefh"
                                                           << "Passwords do not match";
        QTest::newRow("one character differs") << "abcdefgh"
                                               << "abcdefgH"
                                               << "Passwords do not match";
        QTest::newRow("equal, 3 characters") << "abc"
                                             << "abc"
                                             << "Min 8 characters";
        QTest::newRow("equal, 7 characters") << "abcdefg"
                                             << "abcdefg"
                                             << "Min 8 characters";
    }

    // A failed local check shows its error, sends no request and keeps the dialog open.
    void changingThePasswordChecksBeforeAsking()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        UiFixture f(*m_certificate);
        SettingsWindow w(f);
        click(w.screen, QStringLiteral("Change"));
        // QTRY waits for the overlay to appear; the cast is then repeated to get the pointer.
        QTRY_VERIFY(qobject_cast<ChangePasswordDialog *>(openOverlay(&w.window)));
        auto *dialog = qobject_cast<ChangePasswordDialog *>(openOverlay(&w.window));
        setField(dialog, "New password", newPassword);
        setField(dialog, "Confirm new password", confirmation);
        click(dialog, QStringLiteral("Change"));
        QTRY_COMPARE(dialog->errorText(), error);
        QCOMPARE(f.server.requests().size(), 0);
        QVERIFY(!dialog->isFinished());
    }

    // The first attempt is answered 401 and the second 200; the fields contain spaces to show they
    // are sent untrimmed.
    void aChangedPasswordClosesTheDialogWithASnackBar()
    {
        UiFixture f(*m_certificate);
        f.server.script(changePath,
                        {jsonReply(401, R"({"message":"Current password is wrong"})"), jsonReply(200, "{}")});
        SettingsWindow w(f);
        click(w.screen, QStringLiteral("Change"));
        QTRY_VERIFY(openOverlay(&w.window));
        auto *dialog = qobject_cast<ChangePasswordDialog *>(openOverlay(&w.window));
        setField(dialog, "Current password", QStringLiteral(" old pw "));
        setField(dialog, "New password", QStringLiteral(" new password "));
        setField(dialog, "Confirm new password", QStringLiteral(" new password "));

        // A refusal shows the failure's own text, not the backend's message, and keeps the dialog open.
        click(dialog, QStringLiteral("Change"));
        QTRY_VERIFY(!dialog->errorText().isEmpty());
        QVERIFY(dialog->errorText() != QStringLiteral("Current password is wrong"));
        QVERIFY(!dialog->isFinished());

        // QPointer because the dialog may be deleted once it finishes; the check accepts either
        // deletion or the finished state.
        QPointer<ChangePasswordDialog> open(dialog);
        click(dialog, QStringLiteral("Change"));
        QTRY_VERIFY(!open || open->isFinished());
        // The last recorded body belongs to the successful second attempt.
        const QJsonObject sent = QJsonDocument::fromJson(f.server.requestsTo(changePath).last().body).object();
        QCOMPARE(sent.value(QStringLiteral("current_password")).toString(), QStringLiteral(" old pw "));
        QCOMPARE(sent.value(QStringLiteral("new_password")).toString(), QStringLiteral(" new password "));
        QVERIFY(SnackBar::current(&w.window));
        QCOMPARE(SnackBar::current(&w.window)->text(), QStringLiteral("Password changed successfully"));
        // The success snack bar lasts 4000 ms.
        QCOMPARE(SnackBar::current(&w.window)->duration(), std::chrono::milliseconds(4000));
    }

    // The backend answers 500 here, yet the snack bar still reports success.
    void revokingOtherSessionsConfirmsThenReportsWhateverTheBackendSaid()
    {
        UiFixture f(*m_certificate);
        f.server.script(revokePath, {jsonReply(500, R"({"message":"down"})")});
        SettingsWindow w(f);
        QTest::mouseClick(w.screen->row(QStringLiteral("signOutOthers")), Qt::LeftButton);
        QTRY_VERIFY(openOverlay(&w.window));
        clickScrim(openOverlay(&w.window)); // dismissing answers no
        QTRY_VERIFY(!openOverlay(&w.window));
        QCOMPARE(f.server.requests().size(), 0);

        QTest::mouseClick(w.screen->row(QStringLiteral("signOutOthers")), Qt::LeftButton);
        QTRY_VERIFY(openOverlay(&w.window));
        // The confirming button is marked with the "danger" kind.
        QCOMPARE(buttonNamed(openOverlay(&w.window), QStringLiteral("Revoke All"))->property("kind").toString(),
                 QStringLiteral("danger"));
        click(openOverlay(&w.window), QStringLiteral("Revoke All"));
        QTRY_VERIFY(SnackBar::current(&w.window));
        QCOMPARE(SnackBar::current(&w.window)->text(), QStringLiteral("All other sessions revoked"));
        QCOMPARE(f.server.requestsTo(revokePath).size(), 1);
    }

    // Deleting takes a confirmation named "Delete Account" and then a password dialog, and only a
    // successful deletion signs out.
    void deletingTheAccountAsksTwice()
    {
        UiFixture f(*m_certificate);
        f.settings.set(QStringLiteral("mw_access_token"), QStringLiteral("acc"));
        f.settings.set(QStringLiteral("mw_device_id"), QStringLiteral("dev-42"));
        f.server.script(accountPath, {jsonReply(401, R"({"message":"Wrong password"})"), jsonReply(200, "{}")});
        // The logout endpoint is scripted to answer 401.
        f.server.script(QStringLiteral("/api/v1/auth/logout"), {jsonReply(401, "{}")});
        SettingsWindow w(f);

        // Cancelling the first question never reaches the second.
        QTest::mouseClick(w.screen->row(QStringLiteral("deleteAccount")), Qt::LeftButton);
        QTRY_VERIFY(openOverlay(&w.window));
        QCOMPARE(openOverlay(&w.window)->objectName(), QStringLiteral("Delete Account"));
        click(openOverlay(&w.window), QStringLiteral("Cancel"));
        QTRY_VERIFY(!openOverlay(&w.window));

        QTest::mouseClick(w.screen->row(QStringLiteral("deleteAccount")), Qt::LeftButton);
        QTRY_VERIFY(openOverlay(&w.window));
        QCOMPARE(buttonNamed(openOverlay(&w.window), QStringLiteral("Continue"))->property("kind").toString(),
                 QStringLiteral("danger"));
        click(openOverlay(&w.window), QStringLiteral("Continue"));
        QTRY_VERIFY(qobject_cast<ConfirmDeletionDialog *>(openOverlay(&w.window)));
        auto *second = qobject_cast<ConfirmDeletionDialog *>(openOverlay(&w.window));

        click(second, QStringLiteral("Delete My Account")); // an empty password does nothing
        // Processing events gives any queued work a chance to send a request before the count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(f.server.requests().size(), 0);

        // The first scripted reply, 401, shows an error and keeps the dialog open without signing
        // out.
        setField(second, "Password", QStringLiteral("wrong one"));
        click(second, QStringLiteral("Delete My Account"));
        QTRY_VERIFY(!second->errorText().isEmpty());
        QVERIFY(!second->isFinished());
        QCOMPARE(w.signedOut, 0);

        setField(second, "Password", QStringLiteral("right one"));
        click(second, QStringLiteral("Delete My Account"));
        // After the 200 the sign-out callback runs once, the access token is cleared, the device
        // id stays, and sync is called once with false.
        QTRY_COMPARE(w.signedOut, 1);
        QCOMPARE(settingOf(f.settings, "mw_access_token"), QString());
        QCOMPARE(settingOf(f.settings, "mw_device_id"), QStringLiteral("dev-42"));
        QCOMPARE(f.syncCalls, QList<bool>{false});
    }

    void theGuideShowsUntilItWasOnceClosed_data()
    {
        // Only the exact text "true" counts as seen; other case, an empty value or other text
        // still show the guide.
        QTest::addColumn<QString>("stored"); // "<none>" leaves the setting out
        QTest::addColumn<bool>("shown");
        QTest::newRow("first start") << "<none>" << true;
        QTest::newRow("seen") << "true" << false;
        QTest::newRow("other case") << "TRUE" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("other text") << "yes" << true;
    }

    void theGuideShowsUntilItWasOnceClosed()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        UiFixture f(*m_certificate);
        if (stored != QStringLiteral("<none>"))
            f.settings.set(QStringLiteral("first_launch_seen"), stored);
        QWidget window;
        window.resize(900, 640);
        window.show();
        // The guide is shown as a coroutine whose outcome completes when it closes or is skipped.
        auto guide = start(maybeShowFirstLaunchDialog(&window, &f.settings));
        QCoreApplication::processEvents();
        // When the guide is skipped it finishes at once with no overlay and the stored value
        // untouched.
        if (!shown) {
            QTRY_VERIFY(guide->done);
            QVERIFY(!openOverlay(&window));
            QCOMPARE(settingOf(f.settings, "first_launch_seen"), stored);
            return;
        }
        ModalOverlay *dialog = openOverlay(&window);
        QVERIFY(qobject_cast<FirstLaunchDialog *>(dialog));
        // Neither a click outside nor Escape closes the automatic guide.
        clickScrim(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!dialog->isFinished());
        // A missing setting reads back as an empty string here.
        QCOMPARE(settingOf(f.settings, "first_launch_seen"), stored == QStringLiteral("<none>") ? QString() : stored);

        // Only "Got it" closes the automatic guide, and it stores "true".
        click(dialog, QStringLiteral("Got it"));
        QTRY_VERIFY(guide->done);
        QCOMPARE(settingOf(f.settings, "first_launch_seen"), QStringLiteral("true"));
    }

    // Destroying the window while the guide is open completes the coroutine without marking the
    // guide as seen.
    void aGuideThatWasNeverClosedIsShownAgain()
    {
        UiFixture f(*m_certificate);
        auto window = std::make_unique<QWidget>();
        window->show();
        auto guide = start(maybeShowFirstLaunchDialog(window.get(), &f.settings));
        QVERIFY(openOverlay(window.get()));
        window.reset(); // the application ends with the guide open
        QTRY_VERIFY(guide->done);
        QVERIFY(!f.settings.values().contains(QStringLiteral("first_launch_seen")));
    }

    // The guide opened from the settings row closes on a scrim click and writes no seen flag.
    void theGuideOnRequestClosesOutsideAndMarksNothing()
    {
        UiFixture f(*m_certificate);
        SettingsWindow w(f);
        QTest::mouseClick(w.screen->row(QStringLiteral("howItWorks")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<FirstLaunchDialog *>(openOverlay(&w.window)));
        clickScrim(openOverlay(&w.window));
        QTRY_VERIFY(!openOverlay(&w.window));
        QVERIFY(!f.settings.values().contains(QStringLiteral("first_launch_seen")));
    }

    void anOptionalUpdateCanBePostponedAForcedOneCannotBeClosed()
    {
        QList<QUrl> opened;
        // The opener is replaced with one that records each URL and reports success.
        setUrlOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QWidget window;
        window.resize(900, 640);
        window.show();
        UpdateInfo offer{.urgency = UpdateUrgency::optional,
                         .version = QStringLiteral("1.5.0"),
                         .build = 16,
                         .downloadUrl = QStringLiteral("https://example.com/get"),
                         .releaseNotes = QString()};
        int later = 0;
        auto optional = start(showUpdateDialog(&window, offer, [&later] { ++later; }));
        ModalOverlay *dialog = openOverlay(&window);
        QCOMPARE(dialog->objectName(), QStringLiteral("UpdateDialog"));
        // Empty release notes produce no releaseNotes label.
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("releaseNotes")) == nullptr);
        click(dialog, QStringLiteral("Download update"));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/get"))});
        // Downloading opens the link but leaves the dialog open.
        QVERIFY(!dialog->isFinished()); // the dialog stays for "Later"
        click(dialog, QStringLiteral("Later"));
        QTRY_VERIFY(optional->done);
        // "Later" finishes the dialog and calls the postpone callback once.
        QCOMPARE(later, 1);

        // Closing by a click outside records nothing.
        auto outside = start(showUpdateDialog(&window, offer, [&later] { ++later; }));
        clickScrim(openOverlay(&window));
        QTRY_VERIFY(outside->done);
        // Dismissing with a scrim click finishes the dialog without calling the postpone callback.
        QCOMPARE(later, 1);

        offer.urgency = UpdateUrgency::forced;
        offer.releaseNotes = QStringLiteral("Security fixes.");
        // A forced update has no "Later" button, shows its notes and ignores both a scrim click
        // and Escape, so its outcome stays pending.
        auto forced = start(showUpdateDialog(&window, offer, {}));
        dialog = openOverlay(&window);
        QVERIFY(!buttonNamed(dialog, QStringLiteral("Later")));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("releaseNotes")));
        clickScrim(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!forced->done);
        QVERIFY(!dialog->isFinished());
        // An empty opener is set again before the test ends.
        setUrlOpenerForTesting({});
    }

    // Only http and https links with a host reach the opener; other schemes, a bare scheme, plain
    // text and an empty string are refused.
    void onlyWebLinksAreOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.com/tandril.exe" << true;
        QTest::newRow("http") << "http://example.com/x" << true;
        QTest::newRow("local file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("not a link") << "not a url" << false;
        QTest::newRow("empty") << "" << false;
    }

    void onlyWebLinksAreOpened()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        int calls = 0;
        setUrlOpenerForTesting([&calls](const QUrl &) {
            ++calls;
            return true;
        });
        // _openUrl checks the link and calls the opener only when it is accepted.
        _openUrl(link);
        setUrlOpenerForTesting({});
        QCOMPARE(calls, opened ? 1 : 0);
    }

private:
    // Created once in initTestCase and shared by every fixture in this class.
    std::unique_ptr<TestCertificate> m_certificate;
};

// QTEST_MAIN creates a full application, which the widgets in these tests need.
QTEST_MAIN(TestSettingsAndGuides)
#include "test_settings_and_guides.moc"
