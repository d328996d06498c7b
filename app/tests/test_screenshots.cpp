/*
 * Renders the app's screens, dialogs and a widget gallery into 900×640 PNG files, once for the
 * dark theme and once for the light theme. Qt Test runs the data-driven slot for each theme row.
 * Each row sets `m_theme`, builds one `UiFixture`, applies the chosen theme, and then runs the
 * signed-out, signed-in, team, gallery and history helpers in that order. Each helper builds its
 * own `QMainWindow`, drives the UI into a state through stub server replies, direct calls and
 * synthetic input, and captures it with `save()`. `m_certificate` comes from `initTestCase` and is
 * shared by every fixture, and `save()` reads `m_theme`, so the theme must be set before the first
 * picture.
 */
#include "support/history_screen_fixture.h"
#include "support/ui_fixture.h"

#include "presentation/app/mosswick_app.h"
#include "presentation/app/router.h"
#include "presentation/screens/forgot_password_screen.h"
#include "presentation/screens/history_dialogs.h"
#include "presentation/screens/login_screen.h"
#include "presentation/screens/main_shell.h"
#include "presentation/screens/settings_dialogs.h"
#include "presentation/screens/settings_screen.h"
#include "presentation/screens/team_cards.h"
#include "presentation/screens/team_dialogs.h"
#include "presentation/screens/team_screen.h"
#include "presentation/widgets/app_bar.h"
#include "presentation/widgets/bottom_sheet.h"
#include "presentation/widgets/chip.h"
#include "presentation/widgets/first_launch_dialog.h"
#include "presentation/widgets/glass_app_bar_background.h"
#include "presentation/widgets/glass_card.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/incoming_placeholder_card.h"
#include "presentation/widgets/icon_button.h"
#include "presentation/widgets/page_stack.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/text_field.h"
#include "presentation/widgets/toggle_switch.h"
#include "presentation/widgets/transfer_overlay.h"
#include "presentation/widgets/update_dialog.h"
#include "support/team_holders.h"
#include "support/tokens.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace tandril;
using namespace tandril::testing;

namespace {

// Where the pictures go: screenshots/ in the build folder.
QDir screenshotDir()
{
    // Starts at the test executable's folder and goes one level up. It creates `screenshots/`
    // there if it is absent and returns a directory opened inside it. Every `save()` call repeats
    // this.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    dir.mkpath(QStringLiteral("screenshots"));
    dir.cd(QStringLiteral("screenshots"));
    return dir;
}

// A gallery of the reusable widgets under a glass app bar, for looking at them together.
QWidget *widgetGallery()
{
    // The object name and `WA_StyledBackground` let a style sheet paint this plain `QWidget`'s
    // background, which a bare `QWidget` otherwise would not draw.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("pageBackground"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollContent"));
    auto *column = new QVBoxLayout(content);
    // The 80-pixel top margin keeps the first card below the 64-pixel app bar placed over the
    // scroll area further down. Content can still scroll beneath the bar.
    column->setContentsMargins(24, 80, 24, 24);
    column->setSpacing(12);
    // Builds three cards: the first is titled with meeting notes and the other two with the long
    // link, each with the same subtitle.
    for (int i = 0; i < 3; ++i) {
        auto *card = new GlassCard(content);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(18, 14, 18, 14);
        auto *title = new QLabel(i == 0 ? QStringLiteral("Meeting notes — Thursday")
                                        : QStringLiteral("https://example.com/a/long/link"),
                                 card);
        // The `role` dynamic property gives style sheets a selector for title versus subtitle
        // text.
        title->setProperty("role", QStringLiteral("tileTitle"));
        auto *sub = new QLabel(QStringLiteral("Copied 2 minutes ago · from this device"), card);
        sub->setProperty("role", QStringLiteral("tileSubtitle"));
        inner->addWidget(title);
        inner->addWidget(sub);
        column->addWidget(card);
    }
    auto *chips = new QHBoxLayout;
    for (const char *label : {"All", "Text", "Links", "Images", "Files"}) {
        auto *chip = new Chip(QString::fromLatin1(label), content);
        // Only the "Links" chip starts checked. Wrapping the C string in `QByteArray` compares
        // contents rather than pointers.
        chip->setChecked(QByteArray(label) == "Links");
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    auto *switches = new QHBoxLayout;
    // Three switches in a row: a checked default-coloured one, an unchecked one added inline, and
    // a checked one recoloured coral.
    auto *on = new ToggleSwitch(content);
    on->setChecked(true);
    auto *coral = new ToggleSwitch(content);
    coral->setChecked(true);
    coral->setOnColor(accent::coral);
    switches->addWidget(on);
    switches->addWidget(new ToggleSwitch(content));
    switches->addWidget(coral);
    switches->addStretch(1);
    column->addLayout(switches);
    auto *field = new TextField(QStringLiteral("Search history"), TextField::Kind::plain, content);
    column->addWidget(field);
    column->addStretch(1);
    scroll->setWidget(content);
    auto *glass = new GlassAppBarBackground(scroll->viewport(), page);
    auto *bar = new AppBar(QStringLiteral("Widgets"), page);
    // Only the scroll area goes into the layout. The bar and its glass background are positioned
    // by hand at the top edge, and the bar is raised last so it stacks above the glass.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    QObject::connect(bar, &QObject::destroyed, glass, [] {});
    bar->setParent(page);
    bar->setGeometry(0, 0, 900, 64);
    glass->setGeometry(0, 0, 900, 64);
    glass->raise();
    bar->raise();
    return page;
}

// A colourful picture standing in for a copied screenshot or photo, as PNG bytes.
QByteArray samplePicture(int seed)
{
    // The seed picks the gradient hues and the circle's position. For seed 2 the top hue is 94 and
    // the bottom hue 154, and the circle centre sits at x = 440. For seed 6 the hues are 282 and
    // 342, with x = 360.
    QImage image(640, 420, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 640, 420);
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 235));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 60) % 360, 160, 140));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawEllipse(QPointF(480 - seed * 20, 120), 70, 70);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRect(0, 300, 640, 120);
    // Painting is finished before the image is encoded.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // `QBuffer` writes the PNG encoding straight into the returned byte array, which the history
    // test serves from the stub server.
    image.save(&buffer, "PNG");
    return png;
}

// Builds one transfer row from C strings. `error` is filled with a fixed refusal message only when
// the state is exactly "error"; every other state leaves it empty.
records::TransferProgressDto
transferRow(const char *id, const char *name, const char *direction, qint64 done, qint64 total, const char *state)
{
    return records::TransferProgressDto{.id = QString::fromLatin1(id),
                                        .filename = QString::fromLatin1(name),
                                        .direction = QString::fromLatin1(direction),
                                        .bytesDone = done,
                                        .bytesTotal = total,
                                        .state = QString::fromLatin1(state),
                                        .error = QByteArray(state) == "error"
                                                     ? std::optional<QString>(QStringLiteral("Upload refused: 403"))
                                                     : std::nullopt};
}
// Builds a team object as the teams list returns it. `description` is added only when given, and
// `invite_code` only for the "owner" role. `owner_id` and `created_at` are the same for every
// team.
QJsonObject teamJson(const char *id, const char *name, const char *role, int members, const char *description = nullptr)
{
    QJsonObject team{{QStringLiteral("team_id"), QString::fromLatin1(id)},
                     {QStringLiteral("name"), QString::fromLatin1(name)},
                     {QStringLiteral("owner_id"), QStringLiteral("u-1")},
                     {QStringLiteral("created_at"), QStringLiteral("2026-11-02T09:30:00Z")},
                     {QStringLiteral("role"), QString::fromLatin1(role)},
                     {QStringLiteral("member_count"), members}};
    if (description)
        team.insert(QStringLiteral("description"), QString::fromLatin1(description));
    if (QByteArray(role) == "owner")
        team.insert(QStringLiteral("invite_code"), QStringLiteral("K7QM2XPA"));
    return team;
}

// The team endpoints as the Sync tab's pictures need them: a list that the test replaces, and members.
struct TeamBackend
{
    // Routes on the request path. The exact teams path returns whatever `teams` holds at that
    // moment. Any path ending in `/members` returns the same three members. Joining always fails
    // with 400 `invalid_invite_code`, and everything else gets a 404.
    std::optional<StubReply> handle(const RecordedRequest &request)
    {
        if (request.path == QStringLiteral("/api/v1/teams")) {
            QJsonArray list;
            // `teams` is read per request, so when the test replaces or clears it, only the next
            // reload sees the change.
            for (const QJsonObject &team : teams)
                list.append(team);
            return jsonReply(200, QJsonDocument(QJsonObject{{QStringLiteral("teams"), list}}).toJson());
        }
        // The suffix match serves any team's members path with one fixed list. Each member's
        // `user_id` is their email.
        if (request.path.endsWith(QStringLiteral("/members"))) {
            QJsonArray members;
            for (const auto &[email, role] : {std::pair{"maya@example.com", "owner"},
                                              std::pair{"alice@example.com", "admin"},
                                              std::pair{"tom.lindqvist@example.com", "member"}})
                members.append(QJsonObject{{QStringLiteral("email"), QString::fromLatin1(email)},
                                           {QStringLiteral("role"), QString::fromLatin1(role)},
                                           {QStringLiteral("user_id"), QString::fromLatin1(email)},
                                           {QStringLiteral("joined_at"), QStringLiteral("2026-11-02T09:30:00Z")}});
            return jsonReply(200, QJsonDocument(QJsonObject{{QStringLiteral("members"), members}}).toJson());
        }
        if (request.path == QStringLiteral("/api/v1/teams/join"))
            return jsonReply(400, R"({"code":"invalid_invite_code","message":"unknown code"})");
        return jsonReply(404, R"({"message":"not scripted"})");
    }

    QList<QJsonObject> teams;
};

} // namespace

// Qt Test calls `initTestCase` once, then the themed test once per row added by its `_data` slot.
class TestScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        try {
            // `TestCertificate` reports setup failure by throwing `Failure`. `QFAIL` turns that
            // into a failed `initTestCase`, and no test functions then run.
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
        // Every URL open request reports success without going anywhere.
        setUrlOpenerForTesting([](const QUrl &) { return true; });
    }

    void everyScreenAndDialogInBothThemes_data()
    {
        // The row's string both selects the theme and prefixes every file name, for example
        // `dark_01_sign_in.png`.
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }

    void everyScreenAndDialogInBothThemes()
    {
        QFETCH(QString, theme);
        // `save()` prefixes file names with `m_theme`, so it is set before any helper runs.
        m_theme = theme;
        UiFixture themed(*m_certificate);
        // Only the light row toggles. The `QCOMPARE` two lines down checks that the fixture indeed
        // started dark and that the toggle reached the applied theme.
        if (theme == QStringLiteral("light"))
            themed.theme.toggle();
        AppTheme::apply(AppTheme::forMode(themed.theme.state()));
        QCOMPARE(AppTheme::current().isDark, theme == QStringLiteral("dark"));

        // Order matters: `teamScreens` reuses the same fixture after `signedInScreens` has signed
        // it in and written its settings. The history helper builds its own fixture and theme, so
        // it only gets a flag.
        signedOutScreens(themed);
        signedInScreens(themed);
        teamScreens(themed);
        gallery();
        historyScreens(theme == QStringLiteral("light"));
    }

private:
    void save(QWidget *window, const QString &name)
    {
        // Pending layout and paint events are flushed before grabbing. The size check fails the
        // test if the window never reached 900×640.
        QCoreApplication::processEvents();
        const QImage picture = window->grab().toImage();
        QCOMPARE(picture.size(), QSize(900, 640));
        const QString path = screenshotDir().filePath(m_theme + QLatin1Char('_') + name + QStringLiteral(".png"));
        QVERIFY2(picture.save(path), qPrintable(path));
    }

    void closeOverlays(QWidget *window)
    {
        // Rejects each open overlay, then pumps events so they are gone before the next step
        // builds or captures anything.
        for (auto *overlay : ModalOverlay::openOverlays(window))
            overlay->done(ModalOverlay::rejected);
        QCoreApplication::processEvents();
    }

    void signedOutScreens(UiFixture &f)
    {
        QMainWindow window;
        window.resize(900, 640);
        // Built with `false`, where the signed-in helpers pass `true`. The top of its signed-out
        // page stack is then cast to `LoginScreen`.
        auto *root = new MosswickApp(false, f.services());
        window.setCentralWidget(root);
        window.show();
        auto *login = qobject_cast<LoginScreen *>(root->signedOutPages()->top());
        save(&window, QStringLiteral("01_sign_in"));

        login->findChild<TextField *>(QStringLiteral("Email"))->setText(QStringLiteral("alice@example.com"));
        login->findChild<TextField *>(QStringLiteral("Password"))->setText(QStringLiteral("hunter22"));
        // Fills the sign-in form, flips to the other mode, then replaces the fields with a bare
        // name and a five-character password before submitting. This gives the "create account
        // errors" shot.
        QTest::mouseClick(login->findChild<QAbstractButton *>(QStringLiteral("switchMode")), Qt::LeftButton);
        login->findChild<TextField *>(QStringLiteral("Email"))->setText(QStringLiteral("alice"));
        login->findChild<TextField *>(QStringLiteral("Password"))->setText(QStringLiteral("short"));
        // The submit result is held in a named local, as the later actions are. `Q_UNUSED` only
        // silences the unused-variable warning.
        auto validated = login->submit();
        Q_UNUSED(validated);
        save(&window, QStringLiteral("02_create_account_errors"));

        // The reset screen opens with the email pre-filled and is captured before any reply is
        // scripted. The 200 reply is scripted before `sendCode()`, so the screen can advance to
        // the reset stage, which `QTRY_COMPARE` polls for.
        root->signedOutPages()->push(new ForgotPasswordScreen(f.services(), QStringLiteral("alice@example.com")));
        save(&window, QStringLiteral("03_reset_send_code"));
        f.server.script(QStringLiteral("/api/v1/auth/forgot-password"), {jsonReply(200, "{}")});
        auto *reset = qobject_cast<ForgotPasswordScreen *>(root->signedOutPages()->top());
        auto sent = reset->sendCode();
        QTRY_COMPARE(reset->stage(), ForgotPasswordScreen::Stage::reset);
        reset->findChild<TextField *>(QStringLiteral("6-digit code"))->setText(QStringLiteral("482913"));
        save(&window, QStringLiteral("04_reset_enter_code"));
        // Popping the reset screen returns to sign-in, and the snack bar then sits over that page.
        root->signedOutPages()->pop();
        SnackBar::show(&window, QStringLiteral("Password reset. Please sign in with your new password."));
        save(&window, QStringLiteral("05_sign_in_snack_bar"));
    }

    void signedInScreens(UiFixture &f)
    {
        // Signs in with an access token expiring one hour after the fixture clock's current time,
        // then stores the account email, device id and sync flag the settings screen reads.
        f.signIn(tokenExpiringAt(f.clock.now().toSecsSinceEpoch() + 3600), QStringLiteral("r"));
        f.settings.set(QStringLiteral("mw_email"), QStringLiteral("alice@example.com"));
        f.settings.set(QStringLiteral("mw_device_id"), QStringLiteral("3f2b8c1e-7d4a-4f6b-9a0e-5c1d2e3f4a5b"));
        f.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        QMainWindow window;
        window.resize(900, 640);
        auto *root = new MosswickApp(true, f.services());
        window.setCentralWidget(root);
        window.show();
        Router *router = root->shell()->router();
        save(&window, QStringLiteral("10_shell_history"));
        router->go(QStringLiteral("/teams"));
        save(&window, QStringLiteral("11_shell_sync"));
        router->go(QStringLiteral("/settings"));
        save(&window, QStringLiteral("12_settings"));
        // The cast is valid only because the router was just sent to `/settings`.
        auto *settings = qobject_cast<SettingsScreen *>(router->currentWidget());

        // The dialog appears asynchronously, so the test polls for the overlay before casting it.
        // It then fills the three fields and calls `change()` before the shot.
        auto change = settings->changePassword();
        QTRY_VERIFY(openOverlay(&window));
        auto *dialog = qobject_cast<ChangePasswordDialog *>(openOverlay(&window));
        dialog->findChild<TextField *>(QStringLiteral("Current password"))->setText(QStringLiteral("old password"));
        dialog->findChild<TextField *>(QStringLiteral("New password"))->setText(QStringLiteral("abc"));
        dialog->findChild<TextField *>(QStringLiteral("Confirm new password"))->setText(QStringLiteral("abc"));
        auto changed = dialog->change();
        save(&window, QStringLiteral("13_change_password"));
        closeOverlays(&window);

        // Each confirmation is captured as soon as it is requested and then closed, so only one
        // overlay is ever on screen.
        auto revoke = settings->signOutOtherDevices();
        save(&window, QStringLiteral("14_revoke_sessions"));
        closeOverlays(&window);
        auto signOut = settings->confirmSignOut();
        save(&window, QStringLiteral("15_sign_out"));
        closeOverlays(&window);
        auto remove = settings->deleteAccount();
        save(&window, QStringLiteral("16_delete_account"));
        // Pressing "Continue" on the first delete prompt leads to `ConfirmDeletionDialog`, which
        // is awaited before the second shot.
        QTest::mouseClick(buttonNamed(openOverlay(&window), QStringLiteral("Continue")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ConfirmDeletionDialog *>(openOverlay(&window)));
        save(&window, QStringLiteral("17_confirm_deletion"));
        closeOverlays(&window);

        SnackBar::show(&window, QStringLiteral("Password changed successfully"));
        save(&window, QStringLiteral("18_settings_snack_bar"));
        // The snack bar is dismissed so it does not show up in the following shots.
        SnackBar::current(&window)->dismiss();

        auto guide = showHowItWorksDialog(&window);
        save(&window, QStringLiteral("19_first_launch_guide"));
        closeOverlays(&window);

        UpdateInfo optional{.urgency = UpdateUrgency::optional,
                            .version = QStringLiteral("1.5.0"),
                            .build = 16,
                            .downloadUrl = QStringLiteral("https://example.com/tandril-1.5.0"),
                            .releaseNotes = QStringLiteral("Faster sync for large images and a sharper tray icon.")};
        auto update = showUpdateDialog(&window, optional, {});
        save(&window, QStringLiteral("20_update_available"));
        closeOverlays(&window);
        // The forced variant copies the optional one, changes only the urgency and drops the
        // release notes. Both calls pass an empty third argument.
        UpdateInfo forced = optional;
        forced.urgency = UpdateUrgency::forced;
        forced.releaseNotes.clear();
        auto required = showUpdateDialog(&window, forced, {});
        save(&window, QStringLiteral("21_update_required"));
        closeOverlays(&window);

        // A bottom sheet parented to the window holds a label and three team chips, with only
        // "Design team" checked. `closeOverlays` removes it after the shot.
        auto *sheet = new BottomSheet(&window, QStringLiteral("Share to team"));
        sheet->content()->addWidget(new QLabel(QStringLiteral("Choose where this clip goes."), sheet->panel()));
        for (const char *team : {"Personal", "Design team", "Release crew"}) {
            auto *chip = new Chip(QString::fromLatin1(team), sheet->panel());
            chip->setChecked(QByteArray(team) == "Design team");
            sheet->content()->addWidget(chip);
        }
        sheet->open();
        save(&window, QStringLiteral("22_bottom_sheet"));
        closeOverlays(&window);
    }

    void teamScreens(UiFixture &f)
    {
        // `backend` is captured by reference in the server handler, so it must stay alive until
        // the last request. The function keeps it in scope through the final settle.
        TeamBackend backend;
        // The list order matters: its first entry, owned, and its second, a plain member's, are
        // later read back by position.
        backend.teams = {teamJson("t-design", "Design Squad", "owner", 4, "Mockups, palettes and the odd meme"),
                         teamJson("t-release", "Release Crew", "member", 1),
                         teamJson("t-support", "Support Desk", "admin", 12, "Customer replies and macros")};
        f.server.setHandler([&backend](const RecordedRequest &request) { return backend.handle(request); });
        TeamHolders holders(f.client, f.settings, f.clock);
        holders.createTeams();
        AppServices services = f.services();
        // The copied services get a factory that builds `TeamScreen` on the holders' services. The
        // `/teams` route therefore shows a screen the test can cast and check.
        services.makeTeamScreen = [&holders](QWidget *parent) { return new TeamScreen(holders.services(), parent); };
        QMainWindow window;
        window.resize(900, 640);
        auto *root = new MosswickApp(true, services);
        window.setCentralWidget(root);
        window.show();
        root->shell()->router()->go(QStringLiteral("/teams"));
        auto *screen = qobject_cast<TeamScreen *>(root->shell()->router()->currentWidget());
        QVERIFY(screen);
        // Waits up to 20 seconds for the list view with loading finished. It returns `false` on
        // timeout, and each caller checks that with `QVERIFY`.
        const auto showsList = [&] {
            return QTest::qWaitFor(
                [&] { return screen->content() == TeamScreen::Content::list && !holders.teams->state().isLoading; },
                20'000);
        };
        // Sets the sync core's enabled flag, re-reads sync status, replaces the selected groups
        // and pumps events. The shots that follow reflect both the flag and the selection.
        const auto setSync = [&](bool on, GroupIdSet selected) {
            holders.syncCore.status.isEnabled = on;
            auto reading = holders.sync.refresh();
            auto selecting = holders.history.setSelectedGroups(std::move(selected));
            QCoreApplication::processEvents();
        };

        QVERIFY(showsList());
        setSync(true, {QStringLiteral("t-design"), QStringLiteral("t-support")});
        // Two groups were selected, so the master card's subtitle is awaited until it ends in "2
        // team(s)".
        QTRY_VERIFY(screen->masterCard() && screen->masterCard()->subtitle().endsWith(QStringLiteral("2 team(s)")));
        save(&window, QStringLiteral("40_sync_on_teams"));
        setSync(false, {});
        QTRY_VERIFY(!screen->hintText().isEmpty());
        save(&window, QStringLiteral("41_sync_off_teams"));

        const TeamModel design = holders.teams->state().teams.at(0);
        const TeamModel release = holders.teams->state().teams.at(1);
        TeamCard *card = screen->teamCard(design.id);
        // The owner's menu opens from the options button. The member's menu is reached by sending
        // a synthetic mouse context-menu event at local point (120, 30), with its matching global
        // position, directly to the card.
        QTest::mouseClick(card->optionsButton(), Qt::LeftButton);
        save(&window, QStringLiteral("42_team_menu_owner"));
        closeOverlays(&window);
        TeamCard *memberCard = screen->teamCard(release.id);
        QContextMenuEvent rightClick(
            QContextMenuEvent::Mouse, QPoint(120, 30), memberCard->mapToGlobal(QPoint(120, 30)));
        QCoreApplication::sendEvent(memberCard, &rightClick);
        save(&window, QStringLiteral("43_team_menu_member"));
        closeOverlays(&window);

        // Only the members dialog is awaited. The regenerate, leave and delete prompts are
        // captured right after being requested.
        auto members = screen->showMembers(design);
        QTRY_VERIFY(openOverlay(&window));
        save(&window, QStringLiteral("44_members"));
        closeOverlays(&window);
        auto regenerate = screen->regenerateInvite(design);
        save(&window, QStringLiteral("45_regenerate_invite"));
        closeOverlays(&window);
        auto leave = screen->leaveOrDeleteTeam(release);
        save(&window, QStringLiteral("46_leave_team"));
        closeOverlays(&window);
        auto remove = screen->leaveOrDeleteTeam(design);
        save(&window, QStringLiteral("47_delete_team"));
        closeOverlays(&window);

        // Typing "k7q" and pressing "Join" gives the invalid-code shot. `keyClicks` then appends
        // "m2xpa", so the field reads "k7qm2xpa". The second "Join" hits the backend's 400 reply,
        // and the test waits for both the snack bar and the error content.
        auto join = screen->joinTeam();
        auto *joinDialog = qobject_cast<JoinTeamDialog *>(openOverlay(&window));
        QTest::keyClicks(joinDialog->codeField()->lineEdit(), QStringLiteral("k7q"));
        QTest::mouseClick(buttonNamed(joinDialog, QStringLiteral("Join")), Qt::LeftButton);
        save(&window, QStringLiteral("48_join_team_invalid"));
        QTest::keyClicks(joinDialog->codeField()->lineEdit(), QStringLiteral("m2xpa"));
        save(&window, QStringLiteral("49_join_team"));
        QTest::mouseClick(buttonNamed(joinDialog, QStringLiteral("Join")), Qt::LeftButton);
        QTRY_VERIFY(SnackBar::current(&window));
        QTRY_COMPARE(screen->content(), TeamScreen::Content::error);
        save(&window, QStringLiteral("50_join_failed_error"));
        SnackBar::current(&window)->dismiss();

        // Pressing "Create" with empty fields gives the invalid shot. The fields are then filled
        // and captured, and the dialog is closed without submitting.
        auto create = screen->createTeam();
        auto *createDialog = qobject_cast<CreateTeamDialog *>(openOverlay(&window));
        QTest::mouseClick(buttonNamed(createDialog, QStringLiteral("Create")), Qt::LeftButton);
        save(&window, QStringLiteral("51_create_team_invalid"));
        createDialog->nameField()->setText(QStringLiteral("Night Shift"));
        createDialog->descriptionField()->setText(QStringLiteral("Handover notes between time zones"));
        save(&window, QStringLiteral("52_create_team"));
        closeOverlays(&window);

        // Clearing `backend.teams` makes the reload return an empty list. Sync is then turned on
        // with a selected group that no longer exists, and later turned off.
        backend.teams.clear();
        auto reload = screen->load();
        QVERIFY(showsList());
        setSync(true, {QStringLiteral("t-design")});
        QTRY_VERIFY(screen->hintText().isEmpty());
        save(&window, QStringLiteral("53_sync_on_no_teams"));
        setSync(false, {});
        QTRY_VERIFY(!screen->hintText().isEmpty());
        save(&window, QStringLiteral("54_sync_off_no_teams"));

        // The request held: the progress indicator stays.
        f.server.setHandler([](const RecordedRequest &) { return std::optional<StubReply>(); });
        // With every request held, `load()` stays in the loading state for the shot. Releasing the
        // held request with an empty list lets the screen settle back to the list.
        auto loading = screen->load();
        QTRY_COMPARE(screen->content(), TeamScreen::Content::loading);
        save(&window, QStringLiteral("55_loading"));
        f.server.releaseHeld(jsonReply(200, R"({"teams":[]})"));
        QVERIFY(showsList());
        // The app widget is taken from the window and destroyed before `holders.settle()` is
        // verified, while the holders and backend are still alive.
        delete window.takeCentralWidget();
        QVERIFY(holders.settle());
    }

    void gallery()
    {
        QMainWindow window;
        window.resize(900, 640);
        window.setCentralWidget(widgetGallery());
        window.show();
        // The gallery has one glass background. Its backdrop update is triggered directly and
        // awaited before the shot.
        auto *glass = window.findChild<GlassAppBarBackground *>();
        glass->backdropChanged();
        QTRY_VERIFY(glass->hasBackdrop());
        save(&window, QStringLiteral("30_widget_gallery"));
    }

    void historyScreens(bool light)
    {
        // This fixture is separate, with two named groups, its own server, clock, theme and
        // window. The theme is toggled and applied the same way as for the main fixture.
        HistoryScreenFixture h(*m_certificate,
                               {{QStringLiteral("t1"), QStringLiteral("Design team")},
                                {QStringLiteral("t2"), QStringLiteral("Release crew")}});
        if (light)
            h.theme.toggle();
        AppTheme::apply(AppTheme::forMode(h.theme.state()));
        // Scripts seven PNG paths on the stub server, each drawn from its index as seed, and
        // records their full HTTPS URLs. The URLs then serve as the content of image items.
        const QString base = QStringLiteral("https://") + h.server.host() + QStringLiteral("/objects/");
        QStringList pictures;
        for (int i = 0; i < 7; ++i) {
            const QString path = QStringLiteral("/objects/shot-%1.png").arg(i);
            h.server.script(path, {StubReply{.status = 200, .body = samplePicture(i), .contentType = "image/png"}});
            pictures.append(base + QStringLiteral("shot-%1.png").arg(i));
        }
        const QString me = QStringLiteral("this-device");
        // `day` is 86 400 seconds; it and 3600 build the fourth argument of the items.
        const qint64 day = 24 * 3600;
        h.history.items = {
            h.item(QStringLiteral("n1"),
                   QStringLiteral("TEXT"),
                   QStringLiteral("Standup moved to 10:30 — bring the Q3 numbers"),
                   12,
                   me),
            h.item(QStringLiteral("i1"), QStringLiteral("IMAGE"), pictures[0], 2 * 3600, QStringLiteral("laptop")),
            h.item(QStringLiteral("u1"),
                   QStringLiteral("URL"),
                   QStringLiteral("https://example.org/blog/2024/release-notes"),
                   3 * 3600,
                   me,
                   QStringLiteral("t1")),
            h.item(QStringLiteral("f1"),
                   QStringLiteral("FILE_REFERENCE"),
                   base + QStringLiteral("Q3%20plan.pdf"),
                   6 * day + 3600,
                   QStringLiteral("laptop"),
                   {},
                   false,
                   true),
            h.item(QStringLiteral("h1"),
                   QStringLiteral("HTML"),
                   QStringLiteral("<b>Launch</b> checklist: docs, changelog, store listing, screenshots for the light "
                                  "and the dark theme, and the release e-mail"),
                   2 * day,
                   me),
            h.item(QStringLiteral("p1"),
                   QStringLiteral("TEXT"),
                   QStringLiteral("ssh deploy@build-03.internal -p 2222"),
                   9 * day,
                   me,
                   {},
                   true,
                   true),
        };
        // Adds six more image items, g1 to g6, using pictures 1 to 6; picture 0 belongs to i1. The
        // fourth argument works out to 20 for i = 1, 36 000 for i = 2, 572 400 for i = 3 (54 000
        // plus six days), 72 000 for i = 4, and so on. The two flags are set only for i = 2 and
        // for i = 4 respectively.
        for (int i = 1; i < 7; ++i) {
            h.history.items.append(h.item(QStringLiteral("g%1").arg(i),
                                          QStringLiteral("IMAGE"),
                                          pictures[i],
                                          (i == 1 ? 20 : i * 5 * 3600 + (i == 3 ? 6 * day : 0)),
                                          me,
                                          {},
                                          i == 2,
                                          i == 4));
        }
        HistoryScreen *screen = h.open();
        // Waits up to 30 seconds for the first picture to reach the image cache, then settles the
        // fixture before the list shot.
        QTRY_VERIFY_WITH_TIMEOUT(h.images.status(pictures[0]) == ImageCache::Status::ready, 30'000);
        h.settle();
        save(&h.window, QStringLiteral("40_history_list"));

        screen->openActionsFor(3);
        save(&h.window, QStringLiteral("41_history_action_sheet"));
        closeOverlays(&h.window);

        auto clearing = screen->_openClearDialog();
        save(&h.window, QStringLiteral("42_history_clear_dialog"));
        closeOverlays(&h.window);

        h.notifier.setFilter(QStringLiteral("IMAGE"));
        h.settle();
        // Cells fetch their pictures once painted; wait for those on screen.
        QListView *grid = screen->grid();
        // Only rows whose visual rectangle overlaps the viewport are awaited. For these image
        // rows, `previewText` is the picture URL the cache is keyed by.
        for (int row = 0; row < screen->model()->rowCount(); ++row) {
            if (grid->viewport()->rect().intersects(grid->visualRect(screen->model()->index(row)))) {
                const QString picture = screen->model()->row(row).item->previewText;
                QTRY_VERIFY_WITH_TIMEOUT(h.images.status(picture) == ImageCache::Status::ready, 30'000);
            }
        }
        h.settle();
        save(&h.window, QStringLiteral("43_history_image_grid"));

        // Clears the filter and installs two incoming placeholders and four transfers. Those cover
        // a partial upload (1536 of 3 145 728 bytes), a download with a total of 0, a finished
        // upload and a failed one carrying the fixed error text. The clock is advanced one second
        // before settling.
        h.notifier.setFilter(std::nullopt);
        h.core.placeholders = {{.itemId = QStringLiteral("in1"), .contentType = QStringLiteral("IMAGE")},
                               {.itemId = QStringLiteral("in2"), .contentType = QStringLiteral("TEXT")}};
        h.core.transfers = {{transferRow("a", "holiday-photo.png", "upload", 1536, 3145728, "running"),
                             transferRow("b", "Q3 plan.pdf", "download", 786432, 0, "running"),
                             transferRow("c", "diagram.png", "upload", 52000, 52000, "done"),
                             transferRow("d", "archive.zip", "upload", 10, 100, "error")}};
        h.clock.advance(std::chrono::milliseconds(1000));
        h.settle();
        // Each placeholder card's phase is pinned to one value, so the shot does not depend on
        // when it is taken.
        for (IncomingPlaceholderCard *card : screen->placeholderCards())
            card->setPhase(0.15);
        save(&h.window, QStringLiteral("44_history_incoming_and_transfers"));

        screen->openGroupSheet();
        save(&h.window, QStringLiteral("45_history_group_sheet"));
        closeOverlays(&h.window);
    }

    // Created once in `initTestCase` and shared by every fixture in both theme rows.
    std::unique_ptr<TestCertificate> m_certificate;
    QString m_theme;
};

// `QTEST_MAIN` supplies `main()`. The `.moc` include is needed because the `Q_OBJECT` class is
// declared in this source file.
QTEST_MAIN(TestScreenshots)
#include "test_screenshots.moc"
