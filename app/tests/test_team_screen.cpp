/*
 * Drives the Sync tab's team screen in a real window, partly against a live backend server started
 * once for the whole run and partly against cards and dialogs built from hand-made team data. Each
 * Account signs up a fresh user, fills its own in-memory settings with the tokens, builds the team
 * holders and the screen, and then acts as the user would: opening dialogs, typing, pressing
 * buttons and waiting on snack bars. The tests that use two Accounts show what one user's action
 * does on another's screen. Checks that need no backend build a TeamCard, a TeamScreenView or a
 * dialog directly.
 */
#include "support/real_server.h"
#include "support/team_holders.h"
#include "support/ui_fixture.h"

#include "application/team_screen_view.h"
#include "infrastructure/api/auth_api_service.h"
#include "infrastructure/api/backend_api.h"
#include "infrastructure/settings/in_memory_settings_store.h"
#include "presentation/screens/team_cards.h"
#include "presentation/screens/team_dialogs.h"
#include "presentation/screens/team_screen.h"
#include "presentation/widgets/context_menu.h"
#include "presentation/widgets/icon_button.h"
#include "presentation/widgets/snack_bar.h"
#include "presentation/widgets/text_field.h"
#include "presentation/widgets/text_line.h"
#include "presentation/widgets/toggle_switch.h"
#include "support/task_outcome.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QUuid>

using namespace tandril;
using namespace tandril::testing;

namespace {

// Upper bound in milliseconds for every QTest::qWaitFor in this file, since backend round trips
// finish at unknown times.
constexpr int waitLimit = 30'000;

QString snackText(QWidget *window)
{
    // Gives an empty string when no snack bar is up, so the wait loops below can poll without
    // checking for null.
    SnackBar *snack = SnackBar::current(window);
    return snack ? snack->text() : QString();
}

TeamModel teamWithRole(const QString &role, const std::optional<QString> &inviteCode, qint64 members = 2)
{
    // Every card built from this shares the id "t-1" and the name "Design Squad"; callers change
    // the fields they need to differ.
    TeamModel team;
    team.id = QStringLiteral("t-1");
    team.name = QStringLiteral("Design Squad");
    team.role = role;
    team.inviteCode = inviteCode;
    team.memberCount = members;
    return team;
}

QStringList dialogTexts(QWidget *dialog)
{
    // findChildren searches recursively, so labels nested in layouts or inner widgets are
    // collected too, in the order Qt returns them.
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

QStringList labelsOf(const QList<TeamMenuEntry> &entries)
{
    // Keeps the entries' order, so the test compares the menu exactly as laid out and not just as
    // a set.
    QStringList labels;
    for (TeamMenuEntry entry : entries)
        labels.append(teamMenuLabel(entry));
    return labels;
}

// One installation signed in to its own new account on the real backend, showing the Sync tab.
struct Account
{
    // The initializer list can pass settings and clock to api because the fields are declared in
    // the order clock, settings, api, holders, and C++ builds members in declaration order. Moving
    // these declarations would hand api unbuilt objects.
    explicit Account(const RealServer &server)
        : api(ApiConfig{.backendHost = server.host(), .extraCaFile = server.certificateFile()},
              settings,
              clock,
              nullptr),
          holders(api.apiClient, settings, clock)
    {
        // A random address for each Account keeps sign-ups from clashing on the server shared by
        // every test in the run.
        email = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@example.org");
        // A separate device id makes each Account a distinct installation, even when two share a
        // test.
        settings.set(QStringLiteral("mw_device_id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    ~Account()
    {
        // Takes the screen out of the window and deletes it before settling the holders. The
        // fields are destroyed afterwards in reverse declaration order, so the window goes before
        // holders and api.
        delete window.takeCentralWidget();
        holders.settle();
    }

    // Signs up, then opens the Sync tab and waits for its first load.
    bool open()
    {
        AuthApiService auth(api.apiClient);
        // finish waits for the registration task. A missing value means sign-up failed, and open
        // then returns false without building the screen.
        const auto signedUp = finish(auth.registerAccount(email, QStringLiteral("correct horse battery")));
        if (!signedUp->value)
            return false;
        settings.set(QStringLiteral("mw_access_token"), signedUp->value->accessToken);
        settings.set(QStringLiteral("mw_refresh_token"), signedUp->value->refreshToken);
        settings.set(QStringLiteral("mw_user_id"), signedUp->value->userId);
        // Tokens and user id are written to settings before the team holders are created, and the
        // holders before the screen, which takes its services from them.
        holders.createTeams();
        window.resize(900, 640);
        screen = new TeamScreen(holders.services());
        window.setCentralWidget(screen);
        window.show();
        return waitForList();
    }

    bool waitForList()
    {
        // The first load counts as done only when the screen shows its list and the teams holder
        // is no longer loading. Both must hold, because the content can say list while a reload is
        // still running.
        return QTest::qWaitFor(
            [this] { return screen->content() == TeamScreen::Content::list && !holders.teams->state().isLoading; },
            waitLimit);
    }

    template <typename Dialog>
    Dialog *dialog()
    {
        // Polls the topmost overlay until it is the wanted dialog type and gives nullptr on
        // timeout. The cast runs again afterwards because the lambda's result is not kept.
        if (!QTest::qWaitFor([this] { return qobject_cast<Dialog *>(openOverlay(&window)) != nullptr; }, waitLimit))
            return nullptr;
        return qobject_cast<Dialog *>(openOverlay(&window));
    }

    // Clicks the button with this text on whichever overlay is on top of the window at that
    // moment.
    void press(const QString &button) { QTest::mouseClick(buttonNamed(openOverlay(&window), button), Qt::LeftButton); }

    bool snackShows(const QString &text)
    {
        // Waits for an exact match of the whole snack bar text, not a prefix.
        return QTest::qWaitFor([&] { return snackText(&window) == text; }, waitLimit);
    }

    // The one team of a given name, as last loaded.
    std::optional<TeamModel> team(const QString &name) const
    {
        // The first team with this exact name wins. Callers pass names already trimmed because the
        // backend stores the trimmed form.
        for (const TeamModel &t : holders.teams->state().teams) {
            if (t.name == name)
                return t;
        }
        return std::nullopt;
    }

    QString inviteCodeShown(const QString &teamId) const
    {
        TeamCard *card = screen->teamCard(teamId);
        // Empty when the team has no card or its card shows no invite row, as for any role other
        // than "owner".
        return card && card->inviteRow() ? card->inviteRow()->inviteCode() : QString();
    }

    // Sync counts as on only when a status has been loaded and it says enabled; no status reads as
    // off.
    bool isSyncOn() const { return holders.sync.state().status && holders.sync.state().status->isEnabled; }
    // Converts the selected group id set to a list for comparison, in whatever order the set
    // gives.
    QStringList selected() const { return holders.history.state().selectedGroupIds.toList(); }

    // Through the create dialog, as the user does it.
    bool createTeam(const QString &name, const QString &description)
    {
        // Clears any earlier snack bar first, so the "Team created" wait below cannot be met by a
        // stale message.
        dismissSnackBar();
        // The handle createTeam returns is held in a local until this function returns, while the
        // dialog it opened is filled in.
        auto creating = screen->createTeam();
        auto *dialog = this->dialog<CreateTeamDialog>();
        if (!dialog)
            return false;
        // setText skips the key handling; trimming is still expected, since the lookup below uses
        // name.trimmed().
        dialog->nameField()->setText(name);
        dialog->descriptionField()->setText(description);
        press(QStringLiteral("Create"));
        // Success needs three things in turn: the snack bar, the new team in the loaded list, and
        // the list load finished.
        return snackShows(QStringLiteral("Team created")) &&
               QTest::qWaitFor([&] { return team(name.trimmed()).has_value(); }, waitLimit) && waitForList();
    }

    void dismissSnackBar()
    {
        if (SnackBar *snack = SnackBar::current(&window))
            snack->dismiss();
    }

    // Types the code into the join dialog and answers with the snack bar's text.
    QString join(const QString &typed)
    {
        // Dismissing first makes the non-empty wait below see only this join's message.
        dismissSnackBar();
        auto joining = screen->joinTeam();
        auto *dialog = this->dialog<JoinTeamDialog>();
        if (!dialog)
            return QStringLiteral("no dialog");
        // Types key by key into the inner line edit so the field's own input handling
        // (upper-casing, the length limit) applies, unlike the setText calls in createTeam.
        QTest::keyClicks(dialog->codeField()->lineEdit(), typed);
        press(QStringLiteral("Join"));
        if (!QTest::qWaitFor([&] { return !snackText(&window).isEmpty(); }, waitLimit))
            return QStringLiteral("no snack bar");
        const QString text = snackText(&window);
        // The snack bar is dismissed once read, so the next call starts from a screen with no
        // snack bar.
        dismissSnackBar();
        // A refused join leaves its text in place of the list, so only the end of the operation is waited for.
        if (!QTest::qWaitFor([this] { return screen->content() != TeamScreen::Content::loading; }, waitLimit))
            return QStringLiteral("still loading");
        return text;
    }

    // Opens a team's menu from its "Options" button.
    ContextMenu *openMenu(const QString &teamId)
    {
        // Returns nullptr when no card exists for the id, for example while a reload has cleared
        // the cards.
        TeamCard *card = screen->teamCard(teamId);
        if (!card)
            return nullptr;
        // Clicks the card's own "Options" button and then waits for the menu overlay it opens.
        QTest::mouseClick(card->optionsButton(), Qt::LeftButton);
        return dialog<ContextMenu>();
    }

    // The fake clock starts at the real current UTC time.
    FakeClock clock{QDateTime::currentDateTimeUtc()};
    InMemorySettingsStore settings;
    BackendApi api;
    TeamHolders holders;
    QString email;
    QMainWindow window;
    // Set only by open(); it stays null until the screen has been built.
    TeamScreen *screen = nullptr;
};

} // namespace

class TestTeamScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One backend process serves every test except aFailedLoadKeepsTheStoredSelection. A start
    // failure is reported through QFAIL so the run stops with the server's message.
    void initTestCase()
    {
        try {
            m_server = std::make_unique<RealServer>(serverBinary());
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
        // The outfit and the dark theme are applied once before any widget is built; the badge
        // colour checks below compare exact values under this theme.
        loadOutfit();
        AppTheme::apply(AppTheme::dark());
    }

    // Stops the shared server after the last test.
    void cleanupTestCase() { m_server.reset(); }

    // The role decides the badge, whether the code shows and what the menu offers; only the backend's own
    // spelling "owner" makes the user the owner.
    void roleRules_data()
    {
        // Each row names a role and invite code and the badge label, badge text and background
        // colours, invite row presence and menu labels that a card built from them must show.
        QTest::addColumn<QString>("role");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<uint>("badgeText");
        QTest::addColumn<uint>("badgeBackground");
        QTest::addColumn<bool>("inviteRow");
        QTest::addColumn<QStringList>("menu");
        const auto code = std::optional<QString>(QStringLiteral("ABCD1234"));
        const QStringList ownerMenu{
            QStringLiteral("View Members"), QStringLiteral("Regenerate Invite Code"), QStringLiteral("Delete Team")};
        const QStringList memberMenu{QStringLiteral("View Members"), QStringLiteral("Leave Team")};
        QTest::newRow("owner") << "owner" << code << "Owner" << 0xFFEE7A5Cu << 0xFFFFE4DCu << true << ownerMenu;
        // An empty code still counts as no code: the owner keeps the owner menu but no invite row
        // is drawn.
        QTest::newRow("owner without a code") << "owner" << std::optional<QString>(QString()) << "Owner" << 0xFFEE7A5Cu
                                              << 0xFFFFE4DCu << false << ownerMenu;
        // "Owner" with a capital O gets the Owner badge look, yet no invite row and the member
        // menu, because only the exact string "owner" grants the owner's actions.
        QTest::newRow("Owner, capital O")
            << "Owner" << code << "Owner" << 0xFFEE7A5Cu << 0xFFFFE4DCu << false << memberMenu;
        QTest::newRow("ADMIN") << "ADMIN" << code << "Admin" << 0xFF1565C0u << 0xFFE8F4FDu << false << memberMenu;
        QTest::newRow("member") << "member" << code << "Member" << 0xFF616161u << 0xFFF0F0F0u << false << memberMenu;
        // An unrecognised role with no code falls back to the Member badge and the member menu.
        QTest::newRow("unknown role") << "viewer" << std::optional<QString>() << "Member" << 0xFF616161u << 0xFFF0F0F0u
                                      << false << memberMenu;
    }

    void roleRules()
    {
        QFETCH(QString, role);
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, badge);
        QFETCH(uint, badgeText);
        QFETCH(uint, badgeBackground);
        QFETCH(bool, inviteRow);
        QFETCH(QStringList, menu);

        // The card is built without a backend or a window; the checks read its widgets directly.
        TeamCard card(teamWithRole(role, code), false, {}, {});
        QCOMPARE(card.roleBadge()->label(), badge);
        // Colours are compared as packed ARGB values via rgba(), so the alpha byte must match as
        // well.
        QCOMPARE(card.roleBadge()->textColor().rgba(), badgeText);
        QCOMPARE(card.roleBadge()->backgroundColor().rgba(), badgeBackground);
        QCOMPARE(card.inviteRow() != nullptr, inviteRow);
        QCOMPARE(labelsOf(teamMenuEntries(card.team())), menu);
        // The confirm label follows the last menu entry: "Delete Team" in the owner menu gives
        // "Delete", and "Leave Team" in the member menu gives "Leave".
        QCOMPARE(teamRemovalTexts(card.team()).confirmLabel,
                 menu.last() == QStringLiteral("Delete Team") ? QStringLiteral("Delete") : QStringLiteral("Leave"));
    }

    void memberCounts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // Only a count of exactly one takes the singular; zero is plural, "0 members".
        QTest::newRow("none") << qint64(0) << "0 members";
        QTest::newRow("one") << qint64(1) << "1 member";
        QTest::newRow("two") << qint64(2) << "2 members";
    }

    void memberCounts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        TeamCard card(teamWithRole(QStringLiteral("member"), std::nullopt, count), false, {}, {});
        QCOMPARE(card.memberCountText(), text);
    }

    // Only selected ids of loaded teams count; ids of teams left behind do not.
    void subtitleCountsOnlyLoadedTeams_data()
    {
        // Rows give the sync state, the stored selection and the subtitle expected when the loaded
        // teams are "a" and "b".
        QTest::addColumn<bool>("syncOn");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("subtitle");
        // With sync off the selection is ignored and the subtitle does not count teams.
        QTest::newRow("off") << false << QStringList{QStringLiteral("a")}
                             << "Off — your clipboard stays on this device";
        QTest::newRow("on, nothing selected") << true << QStringList() << "On — syncing Personal";
        QTest::newRow("on, only former teams")
            << true << QStringList{QStringLiteral("gone"), QStringLiteral("left")} << "On — syncing Personal";
        // Of "gone" and "a", only "a" is a loaded team, so the count is 1 and the text reads
        // "Personal + 1 team(s)".
        QTest::newRow("on, one loaded and one former")
            << true << QStringList{QStringLiteral("gone"), QStringLiteral("a")} << "On — syncing Personal + 1 team(s)";
        QTest::newRow("on, two loaded") << true << QStringList{QStringLiteral("b"), QStringLiteral("a")}
                                        << "On — syncing Personal + 2 team(s)";
    }

    void subtitleCountsOnlyLoadedTeams()
    {
        QFETCH(bool, syncOn);
        QFETCH(QStringList, selected);
        QFETCH(QString, subtitle);
        // Both teams come from one model and differ only in id, so only the ids can change the
        // count.
        TeamModel a = teamWithRole(QStringLiteral("owner"), std::nullopt);
        a.id = QStringLiteral("a");
        TeamModel b = a;
        b.id = QStringLiteral("b");
        const TeamScreenView view{.teams = {a, b}, .selected = GroupIdSet::fromList(selected), .syncOn = syncOn};
        QCOMPARE(view.masterSubtitle(), subtitle);
    }

    // What is typed shows in upper case at once, a ninth character is not taken, and fewer than four (after
    // trimming) are refused on submit.
    void joinFieldUpperCasesAndValidates_data()
    {
        // Rows give the typed keys, the field text right after typing, and the answer the dialog
        // returns, where an empty optional means the code was refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<std::optional<QString>>("answer");
        const auto refused = std::optional<QString>();
        QTest::newRow("lower case") << "abcd12"
                                    << "ABCD12" << std::optional<QString>(QStringLiteral("ABCD12"));
        // Nine keys leave eight characters; the ninth, "5", is dropped.
        QTest::newRow("nine characters") << "abcd12345"
                                         << "ABCD1234" << std::optional<QString>(QStringLiteral("ABCD1234"));
        QTest::newRow("three") << "abc"
                               << "ABC" << refused;
        QTest::newRow("four") << "abcd"
                              << "ABCD" << std::optional<QString>(QStringLiteral("ABCD"));
        // Blanks stay in the field as typed, but trimming leaves two characters, so the code is
        // refused.
        QTest::newRow("two and blanks") << "  ab  "
                                        << "  AB  " << refused;
        // Trimming keeps the inner blank, so "AB C" counts as four characters and is accepted in
        // its trimmed form.
        QTest::newRow("four between blanks") << " ab c "
                                             << " AB C " << std::optional<QString>(QStringLiteral("AB C"));
        QTest::newRow("empty") << ""
                               << "" << refused;
    }

    void joinFieldUpperCasesAndValidates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(std::optional<QString>, answer);
        QMainWindow window;
        window.resize(900, 640);
        window.setCentralWidget(new QWidget);
        window.show();
        // The window is activated so keyboard focus can land in the dialog; the focus check below
        // would fail otherwise.
        window.activateWindow();
        // start runs the dialog task without waiting; asked reports when it is done and with what
        // value.
        auto asked = start(askForInviteCode(window.centralWidget()));
        auto *dialog = qobject_cast<JoinTeamDialog *>(openOverlay(&window));
        QVERIFY(dialog);
        // The dialog must put focus on the code field itself once it opens.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->codeField()->lineEdit());
        QTest::keyClicks(dialog->codeField()->lineEdit(), typed);
        QCOMPARE(dialog->codeField()->text(), shown);
        // The cursor stays at the end after upper-casing, so typing is not thrown out of order.
        QCOMPARE(dialog->codeField()->lineEdit()->cursorPosition(), int(shown.size()));

        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Join")), Qt::LeftButton);
        if (!answer) {
            QCOMPARE(dialog->codeField()->error(), QStringLiteral("Enter a valid invite code"));
            // A refused code keeps the dialog open with an error, and the task has no result yet.
            QVERIFY(!asked->done);
            // Cancel then finishes the task with no code, which matches the refused rows' empty
            // expected answer.
            QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        }
        QTRY_VERIFY(asked->done);
        // The answer is the trimmed, upper-cased code, or empty when cancelled.
        QCOMPARE(*asked->value, answer);
    }

    void createDialogTrimsAndRequiresAName()
    {
        QMainWindow window;
        window.resize(900, 640);
        window.setCentralWidget(new QWidget);
        window.show();
        window.activateWindow();
        auto asked = start(askForNewTeam(window.centralWidget()));
        auto *dialog = qobject_cast<CreateTeamDialog *>(openOverlay(&window));
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->nameField()->lineEdit());
        // Blanks only count as no name: the field shows "Name is required" and the dialog stays
        // open.
        dialog->nameField()->setText(QStringLiteral("   "));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Create")), Qt::LeftButton);
        QCOMPARE(dialog->nameField()->error(), QStringLiteral("Name is required"));
        QVERIFY(!asked->done);

        dialog->nameField()->setText(QStringLiteral("  Design Squad "));
        // A description of blanks only comes back as no description at all, not as an empty
        // string.
        dialog->descriptionField()->setText(QStringLiteral("   "));
        QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Create")), Qt::LeftButton);
        QTRY_VERIFY(asked->done);
        QCOMPARE((*asked->value)->name, QStringLiteral("Design Squad"));
        QCOMPARE((*asked->value)->description, std::nullopt);
    }

    // A team's name is chosen by another user: markup in it shows as the characters typed, in dialogs and snack bars.
    void markupInATeamNameIsShownAsText()
    {
        QMainWindow window;
        window.resize(900, 640);
        window.setCentralWidget(new QWidget);
        window.show();
        // The name holds bold markup and an image tag, which a label in rich-text mode would
        // render instead of show.
        const QString name = QStringLiteral("<b>Ops</b><img src=\"http://example.org/x.png\">");
        TeamModel team = teamWithRole(QStringLiteral("owner"), std::nullopt);
        team.name = name;
        const TeamRemovalTexts texts = teamRemovalTexts(team);
        // The removal confirm, the members dialog and a snack bar are all opened at once, so every
        // label that shows the name can be checked in one pass.
        auto asked = start(
            confirmWith(window.centralWidget(), texts.title, texts.question, texts.confirmLabel, ButtonKind::danger));
        showMembersDialog(window.centralWidget(), team.name, {}, std::nullopt);
        SnackBar::show(&window, texts.succeeded);
        QList<QLabel *> labels = window.findChildren<QLabel *>();
        // At least four labels must exist, so the loop below cannot pass by finding none.
        QVERIFY(labels.size() >= 4);
        for (QLabel *label : labels) {
            // Any label whose text holds the raw name must be plain text; labels without the name
            // are not constrained.
            if (label->text().contains(name))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QVERIFY(dialogTexts(&window).contains(name + QStringLiteral(" — Members")));
    }

    // Creating a team switches it and sync on; a second account joins it by its code, once.
    void aTeamIsCreatedAndJoinedByItsCode()
    {
        // Two separate installations on the same server: one creates the team, the other joins it.
        Account owner(*m_server);
        Account member(*m_server);
        QVERIFY(owner.open());
        QVERIFY(member.open());
        // Before sync is on, the screen shows this hint and the empty text.
        QCOMPARE(owner.screen->hintText(),
                 QStringLiteral("Turn on Sync to choose what syncs. Turning a team on below also turns Sync on."));
        QCOMPARE(owner.screen->emptyText(), QStringLiteral("No teams yet. Create or join one above."));

        // Leading and trailing blanks in the name are trimmed, and the blank description is not
        // stored.
        QVERIFY(owner.createTeam(QStringLiteral("  Design Squad "), QStringLiteral("   ")));
        const std::optional<TeamModel> team = owner.team(QStringLiteral("Design Squad"));
        QVERIFY(team);
        QVERIFY(!team->description || team->description->isEmpty());
        // A newly created team is the only one selected, and creating it also turns sync on, which
        // clears the hint.
        QCOMPARE(owner.selected(), QStringList{team->id});
        QVERIFY(owner.isSyncOn());
        QTRY_COMPARE(owner.screen->masterCard()->subtitle(), QStringLiteral("On — syncing Personal + 1 team(s)"));
        QCOMPARE(owner.screen->hintText(), QString());
        TeamCard *card = owner.screen->teamCard(team->id);
        QVERIFY(card && card->isActive() && card->toggle()->isChecked());
        QCOMPARE(card->nameLine()->color(), accent::coral);
        QCOMPARE(card->roleBadge()->label(), QStringLiteral("Owner"));
        QVERIFY(card->inviteRow());
        const QString code = card->inviteRow()->inviteCode();
        // The code shown on the card is the one the backend returned for the team.
        QCOMPARE(code, *team->inviteCode);
        QTest::mouseClick(card->inviteRow()->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        QCOMPARE(snackText(&owner.window), QStringLiteral("Invite code copied"));
        // The copy confirmation stays up for one second.
        QCOMPARE(SnackBar::current(&owner.window)->duration(), std::chrono::milliseconds(1000));

        // A lower-case code is typed; the field upper-cases it, so the join succeeds.
        QCOMPARE(member.join(code.toLower()), QStringLiteral("Joined team"));
        QCOMPARE(member.selected(), QStringList{team->id});
        QVERIFY(member.isSyncOn());
        TeamCard *joined = member.screen->teamCard(team->id);
        QVERIFY(joined);
        QCOMPARE(joined->roleBadge()->label(), QStringLiteral("Member"));
        QVERIFY(!joined->inviteRow());
        QCOMPARE(joined->memberCountText(), QStringLiteral("2 members"));
        // The owner's card keeps its count until the next load, which counts the new member.
        QCOMPARE(owner.screen->teamCard(team->id)->memberCountText(), QStringLiteral("1 member"));
        // Refresh reloads the owner's list. Waiting for the loading state before waiting for the
        // list keeps waitForList from being met by the old, already finished list.
        QTest::mouseClick(buttonNamed(owner.screen, QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_COMPARE(owner.screen->content(), TeamScreen::Content::loading);
        QVERIFY(owner.waitForList());
        QCOMPARE(owner.screen->teamCard(team->id)->memberCountText(), QStringLiteral("2 members"));

        // A second join of the same team is refused with the backend's message, and the selection
        // is not altered.
        QCOMPARE(member.join(code), QStringLiteral("You are already a member of this team"));
        QCOMPARE(member.join(QStringLiteral("zzzz9999")),
                 QStringLiteral("Failed to join team: Invalid or expired invite code."));
        // A failed join leaves its text in place of the list until the next load.
        QTRY_COMPARE(member.screen->content(), TeamScreen::Content::error);
        // The error content shows the backend's reason without the "Failed to join team: " prefix
        // that the snack bar adds.
        QCOMPARE(member.screen->errorText(), QStringLiteral("Invalid or expired invite code."));
        // Retry reloads and brings the list back.
        QTest::mouseClick(buttonNamed(member.screen, QStringLiteral("Retry")), Qt::LeftButton);
        QVERIFY(member.waitForList());

        // The owner's members list shows both accounts with their roles, in the order received.
        QVERIFY(owner.screen->teamCard(team->id));
        ContextMenu *menu = owner.openMenu(team->id);
        QVERIFY(menu);
        menu->choose(QStringLiteral("View Members"));
        auto *members = owner.dialog<AppDialog>();
        QVERIFY(members);
        QCOMPARE(members->title(), QStringLiteral("Design Squad — Members"));
        QStringList rows;
        for (QWidget *row : members->findChildren<QWidget *>(QStringLiteral("memberRow")))
            rows.append(row->findChild<TextLine *>()->text() + QLatin1Char(' ') +
                        row->findChild<RoleBadge *>()->label());
        // Roles are derived from the emails: only the owner's address is "Owner", every other row
        // is "Member".
        QStringList received; // in the backend's order
        const auto listed = finish(owner.holders.teamApi.getTeamMembers(team->id));
        for (const TeamMemberModel &m : *listed->value)
            received.append(m.email + QLatin1Char(' ') +
                            (m.email == owner.email ? QStringLiteral("Owner") : QStringLiteral("Member")));
        // The dialog rows must match the backend list in order, not only in content.
        QCOMPARE(rows, received);
        QVERIFY(received.contains(owner.email + QStringLiteral(" Owner")));
        QVERIFY(received.contains(member.email + QStringLiteral(" Member")));
        owner.press(QStringLiteral("Close"));
        QTRY_VERIFY(!openOverlay(&owner.window));
    }

    // A new code refuses the old one; leaving and deleting ask first, and the team goes from the selection.
    void regenerateLeaveAndDelete()
    {
        // The member joins with the first code so the old code can be tried again after it has
        // been regenerated.
        Account owner(*m_server);
        Account member(*m_server);
        QVERIFY(owner.open());
        QVERIFY(member.open());
        QVERIFY(owner.createTeam(QStringLiteral("Release Crew"), QStringLiteral("Ships on Fridays")));
        const TeamModel team = *owner.team(QStringLiteral("Release Crew"));
        const QString oldCode = *team.inviteCode;
        QCOMPARE(member.join(oldCode), QStringLiteral("Joined team"));

        ContextMenu *menu = owner.openMenu(team.id);
        QVERIFY(menu);
        menu->choose(QStringLiteral("Regenerate Invite Code"));
        auto *confirm = owner.dialog<AppDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("Regenerate Invite Code"));
        // Regenerating asks with an accent confirm button, not a danger one.
        QCOMPARE(buttonNamed(confirm, QStringLiteral("Regenerate"))->property("kind").toString(),
                 QStringLiteral("accent"));
        owner.press(QStringLiteral("Regenerate"));
        QVERIFY(QTest::qWaitFor(
            [&] { return snackText(&owner.window).startsWith(QStringLiteral("New invite code: ")); }, waitLimit));
        // "New invite code: " is 17 characters, so mid(17) keeps just the code that follows it.
        const QString newCode = snackText(&owner.window).mid(17);
        QVERIFY(newCode != oldCode);
        // The owner's card picks up the new code after the reload the regeneration triggers.
        QTRY_COMPARE(owner.inviteCodeShown(team.id), newCode);

        // Leaving: the red "Leave" goes on, "Cancel" does not.
        menu = member.openMenu(team.id);
        QVERIFY(menu);
        QCOMPARE(menu->labels(), (QStringList{QStringLiteral("View Members"), QStringLiteral("Leave Team")}));
        QVERIFY(menu->isDestructive(QStringLiteral("Leave Team")));
        menu->choose(QStringLiteral("Leave Team"));
        confirm = member.dialog<AppDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("Leave Team"));
        QVERIFY(dialogTexts(confirm).contains(
            QStringLiteral("Leave \"Release Crew\"? You will lose access to the shared clipboard.")));
        QCOMPARE(buttonNamed(confirm, QStringLiteral("Leave"))->property("kind").toString(), QStringLiteral("danger"));
        // Cancelling closes the dialog and leaves the membership unchanged.
        member.press(QStringLiteral("Cancel"));
        QTRY_VERIFY(!openOverlay(&member.window));
        QVERIFY(member.team(QStringLiteral("Release Crew")));

        // This time the leave is started through the screen directly; the handle is held while the
        // confirm is answered.
        auto leaving = member.screen->leaveOrDeleteTeam(*member.team(QStringLiteral("Release Crew")));
        QVERIFY(member.dialog<AppDialog>());
        member.press(QStringLiteral("Leave"));
        QVERIFY(member.snackShows(QStringLiteral("Left \"Release Crew\"")));
        QVERIFY(member.waitForList());
        QVERIFY(!member.team(QStringLiteral("Release Crew")));
        // Leaving also takes the team out of the selection, leaving it empty.
        QTRY_COMPARE(member.selected(), QStringList());
        QCOMPARE(member.screen->emptyText(), QStringLiteral("No teams yet. Create or join one above."));

        // The old code is refused even for someone who was a member with it; only the new code
        // works.
        QCOMPARE(member.join(oldCode), QStringLiteral("Failed to join team: Invalid or expired invite code."));
        QCOMPARE(member.join(newCode), QStringLiteral("Joined team"));

        menu = owner.openMenu(team.id);
        QVERIFY(menu);
        QVERIFY(menu->isDestructive(QStringLiteral("Delete Team")));
        menu->choose(QStringLiteral("Delete Team"));
        confirm = owner.dialog<AppDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("Delete Team"));
        // The delete question warns that shared history goes too; the confirm is a danger button
        // like Leave.
        QVERIFY(
            dialogTexts(confirm).contains(QStringLiteral("Delete \"Release Crew\"? This will permanently remove the "
                                                         "team and all shared clipboard history for members.")));
        QCOMPARE(buttonNamed(confirm, QStringLiteral("Delete"))->property("kind").toString(), QStringLiteral("danger"));
        owner.press(QStringLiteral("Delete"));
        QVERIFY(owner.snackShows(QStringLiteral("Deleted \"Release Crew\"")));
        QVERIFY(owner.waitForList());
        QVERIFY(!owner.team(QStringLiteral("Release Crew")));
        QTRY_COMPARE(owner.selected(), QStringList());
        // The member's list still shows the team: its members can no longer be fetched, which the dialog says.
        auto viewing = member.screen->showMembers(*member.team(QStringLiteral("Release Crew")));
        auto *failed = member.dialog<AppDialog>();
        QVERIFY(failed);
        auto *error = failed->findChild<TextLine *>(QStringLiteral("membersError"));
        QVERIFY(error);
        // The prefix "Failed to load members: " is 24 characters, so size() > 24 demands that some
        // reason follows it; the full text is printed if the check fails.
        QVERIFY2(error->text().startsWith(QStringLiteral("Failed to load members: ")) && error->text().size() > 24,
                 qPrintable(error->text()));
        QCOMPARE(error->color(), AppTheme::current().error);
        member.press(QStringLiteral("Close"));
        QTRY_VERIFY(!openOverlay(&member.window));

        // After a reload the deleted team is gone from the member's list too.
        auto reloading = member.screen->load();
        QVERIFY(member.waitForList());
        QTRY_VERIFY(!member.team(QStringLiteral("Release Crew")));
    }

    // A team switch turns sync on; the master switch off turns every team off and on again turns none on.
    void theSwitches()
    {
        Account account(*m_server);
        QVERIFY(account.open());
        QVERIFY(account.createTeam(QStringLiteral("Alpha"), QString()));
        QVERIFY(account.createTeam(QStringLiteral("Beta"), QString()));
        const TeamModel alpha = *account.team(QStringLiteral("Alpha"));
        const TeamModel beta = *account.team(QStringLiteral("Beta"));
        // Each created team is added to the selection, so both end up selected.
        QCOMPARE(account.selected(), (QStringList{alpha.id, beta.id}));
        QTRY_COMPARE(account.screen->masterCard()->subtitle(), QStringLiteral("On — syncing Personal + 2 team(s)"));

        // Turning the master switch off clears the whole selection along with sync.
        QTest::mouseClick(account.screen->masterCard()->toggle(), Qt::LeftButton);
        QTRY_VERIFY(!account.isSyncOn());
        QCOMPARE(account.selected(), QStringList());
        QTRY_COMPARE(account.screen->masterCard()->subtitle(),
                     QStringLiteral("Off — your clipboard stays on this device"));
        QVERIFY(!account.screen->hintText().isEmpty());
        QVERIFY(!account.screen->teamCard(alpha.id)->toggle()->isChecked());
        QVERIFY(!account.screen->teamCard(beta.id)->isActive());

        // Switching a team on while sync is off turns sync on and says so for two seconds.
        QTest::mouseClick(account.screen->teamCard(beta.id)->toggle(), Qt::LeftButton);
        QCOMPARE(snackText(&account.window), QStringLiteral("Sync turned on"));
        QCOMPARE(SnackBar::current(&account.window)->duration(), std::chrono::milliseconds(2000));
        QTRY_VERIFY(account.isSyncOn());
        QCOMPARE(account.selected(), QStringList{beta.id});
        QTRY_VERIFY(account.screen->teamCard(beta.id)->isActive());
        SnackBar::current(&account.window)->dismiss();

        // Off again: the master switch stays on.
        QTest::mouseClick(account.screen->teamCard(beta.id)->toggle(), Qt::LeftButton);
        QTRY_COMPARE(account.selected(), QStringList());
        QVERIFY(account.isSyncOn());
        QVERIFY(!SnackBar::current(&account.window));
        QTRY_COMPARE(account.screen->masterCard()->subtitle(), QStringLiteral("On — syncing Personal"));
    }

    // "Options" opens the menu at the button, a right click anywhere on the card at the pointer; Refresh shows
    // the progress indicator until the load ends.
    void menusOpenWhereAskedAndRefreshShowsProgress()
    {
        Account account(*m_server);
        QVERIFY(account.open());
        QVERIFY(account.createTeam(QStringLiteral("Gamma"), QString()));
        const TeamModel team = *account.team(QStringLiteral("Gamma"));
        TeamCard *card = account.screen->teamCard(team.id);

        ContextMenu *menu = account.openMenu(team.id);
        QVERIFY(menu);
        // A menu opened from "Options" is anchored at the top-left corner of that button, in
        // window coordinates.
        QCOMPARE(menu->anchor(), card->optionsButton()->mapTo(&account.window, QPoint(0, 0)));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!openOverlay(&account.window));

        // A point near the card's bottom-left, away from the "Options" button, tests that a right
        // click anywhere on the card opens the menu.
        const QPoint at(40, card->height() - 8);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, card->mapToGlobal(at));
        // The event is sent straight to the card, so the menu is open when sendEvent returns and
        // no wait is needed.
        QCoreApplication::sendEvent(card, &rightClick);
        menu = qobject_cast<ContextMenu *>(openOverlay(&account.window));
        QVERIFY(menu);
        QCOMPARE(menu->anchor(), card->mapTo(&account.window, at));
        // The panel's top-left sits exactly at the pointer, not only the anchor value.
        QCOMPARE(menu->panel()->geometry().topLeft(), card->mapTo(&account.window, at));
        menu->done(ModalOverlay::rejected);
        QTRY_VERIFY(!openOverlay(&account.window));

        QTest::mouseClick(buttonNamed(account.screen, QStringLiteral("Refresh")), Qt::LeftButton);
        QTRY_COMPARE(account.screen->content(), TeamScreen::Content::loading);
        // While loading, the cards are removed; the card only comes back once the list is shown.
        QVERIFY(!account.screen->teamCard(team.id));
        QVERIFY(account.waitForList());
        QVERIFY(account.screen->teamCard(team.id));
    }

    // A load that fails leaves an empty list that says nothing about membership: the selection is kept.
    void aFailedLoadKeepsTheStoredSelection()
    {
        // A server of its own, so stopping it does not take down the one the other tests share.
        auto server = std::make_unique<RealServer>(serverBinary());
        Account account(*server);
        QVERIFY(account.open());
        QVERIFY(account.createTeam(QStringLiteral("Delta"), QString()));
        const QString id = account.team(QStringLiteral("Delta"))->id;
        // A team left meanwhile is still in the stored selection when the backend goes away.
        auto storing = account.holders.history.setSelectedGroups(GroupIdSet{id, QStringLiteral("team-left-before")});
        const QString stored = account.settings.value(QStringLiteral("active_group_ids"));
        // The selection is stored as ids joined by commas under "active_group_ids", in the order
        // given.
        QCOMPARE(stored, id + QStringLiteral(",team-left-before"));

        // Stopping the backend makes the next load fail.
        server.reset();
        QTest::mouseClick(buttonNamed(account.screen, QStringLiteral("Refresh")), Qt::LeftButton);
        // The failed load still ends in the list state, with no teams in it.
        QVERIFY(account.waitForList());
        QVERIFY(account.holders.teams->state().teams.isEmpty());
        QCOMPARE(account.screen->emptyText(), QStringLiteral("No teams yet. Create or join one above."));
        // The empty result does not count as having left every team, so the stored selection is
        // not touched.
        QCOMPARE(account.settings.value(QStringLiteral("active_group_ids")), stored);
        QCOMPARE(account.selected(), (QStringList{id, QStringLiteral("team-left-before")}));
        // Neither stored id is a loaded team, so the subtitle counts no teams even though both
        // stay selected.
        QCOMPARE(account.screen->masterCard()->subtitle(), QStringLiteral("On — syncing Personal"));
    }

private:
    static QString serverBinary()
    {
        // The server executable is expected next to the test executable.
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tandril-server"));
    }

    std::unique_ptr<RealServer> m_server;
};

// QTEST_MAIN supplies main() with an application object for the widgets; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTeamScreen)
#include "test_team_screen.moc"
