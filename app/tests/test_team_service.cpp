/*
 * Checks TeamState's name and label rules and TeamNotifier's loading, joining, leaving and
 * deleting against a stub HTTPS server. TeamFixture builds a TeamNotifier over real
 * ClipboardNotifier and SyncNotifier instances, which sit on fake cores. FakeTeamBackend answers
 * the team endpoints and passes every other request to FakeEventBackend. create() must run before
 * the notifier is used, because the notifier only exists after it and it waits for the first list
 * request. await() drives a coroutine to its end through the event loop and rethrows what it
 * threw.
 */
#include "support/client_fixture.h"
#include "support/fake_event_backend.h"
#include "support/fake_history_core.h"
#include "support/fake_sync_core.h"
#include "support/task_outcome.h"

#include "application/clipboard_service.h"
#include "application/selection_pruner.h"
#include "application/sync_service.h"
#include "application/team_service.h"
#include "infrastructure/api/mosswick_api_service.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/api/team_errors.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace tandril;
using namespace tandril::testing;

namespace {

// How long a step may take on a loaded machine or under the sanitizers before the test gives up on it.
constexpr int waitLimit = 60'000;

// The list endpoint; the join path and the per-team paths are built on it.
const QString teamsPath = QStringLiteral("/api/v1/teams");
// Settings key of the team-name cache, a JSON object from team id to name in stored order.
const QString cacheKey = QStringLiteral("team_name_cache");

// Fills only id and name, which is all that TeamState's lookups in these tests read.
TeamModel team(const QString &id, const QString &name)
{
    TeamModel model;
    model.id = id;
    model.name = name;
    return model;
}

// One team in the backend's wire form; owner and creation time are fixed because no check here
// reads them.
QJsonObject teamJson(const QString &id, const QString &name)
{
    return QJsonObject{{QStringLiteral("team_id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("owner_id"), QStringLiteral("u1")},
                       {QStringLiteral("created_at"), QStringLiteral("2024-01-01T00:00:00Z")}};
}

// The team endpoints over a list of teams the user belongs to, and invite codes that add one.
struct FakeTeamBackend
{
    // Routes by path and method, and hands any unmatched request to the event backend, so a team
    // test can still run the notifiers' other calls.
    std::optional<StubReply> handle(const RecordedRequest &request)
    {
        if (request.path == teamsPath && request.method == "GET") {
            // A failed list answers 500, which the tests use to tell an answered load from a
            // failed one.
            if (listFails)
                return jsonReply(500, R"({"message":"boom"})");
            QJsonArray list;
            for (const QJsonObject &team : teams)
                list.append(team);
            return jsonReply(200, QJsonDocument(QJsonObject{{QStringLiteral("teams"), list}}).toJson());
        }
        // Matches the join path whatever the method, taking the code from the body's "invite_code"
        // member.
        if (request.path == teamsPath + QStringLiteral("/join")) {
            const QString code =
                QJsonDocument::fromJson(request.body).object().value(QStringLiteral("invite_code")).toString();
            if (!invites.contains(code))
                return jsonReply(400, R"({"code":"invalid_invite_code","message":"bad invite"})");
            // Joining adds the team to the list, so the next GET includes it.
            teams.append(invites.value(code));
            return jsonReply(200, QJsonDocument(invites.value(code)).toJson());
        }
        if (request.method == "DELETE" && request.path.startsWith(teamsPath + QLatin1Char('/'))) {
            // Splitting "/api/v1/teams/T1" on '/' gives "", "api", "v1", "teams", "T1", so section
            // 4 is the id; "/api/v1/teams/T1/leave" gives "T1" as well.
            const QString id = request.path.section(QLatin1Char('/'), 4, 4);
            teams.removeIf(
                [&](const QJsonObject &team) { return team.value(QStringLiteral("team_id")).toString() == id; });
            return jsonReply(204, "");
        }
        return events.handle(request);
    }

    // Returned by GET in this order, which the pruning test relies on.
    QList<QJsonObject> teams;
    // Invite code to the team object that joining adds.
    QHash<QString, QJsonObject> invites;
    bool listFails = false;
    FakeEventBackend events;
};

// The team state with the real history and sync holders it switches teams on through, a fake core under both
// and the stub backend.
struct TeamFixture
{
    // Members are built in declaration order, so client exists before api and mosswick take its
    // HTTP client. The handler reads backend through this, so a test may change teams or listFails
    // after construction and later requests see it.
    explicit TeamFixture(const TestCertificate &certificate)
        : client(certificate), api(client.client), mosswick(client.client)
    {
        client.server.setHandler([this](const RecordedRequest &request) { return backend.handle(request); });
        // Sign-in and device id are set before any notifier exists, so the first load runs as a
        // signed-in device.
        client.signIn(QStringLiteral("token"), QStringLiteral("refresh"));
        client.settings.set(QStringLiteral("mw_device_id"), QStringLiteral("dev-1"));
    }

    // Creates the holder and waits for its first load.
    void create()
    {
        // The notifier reaches clipboard and sync through these lambdas. It is declared last, so
        // it is destroyed before the members they return.
        notifier = std::make_unique<TeamNotifier>(
            api,
            client.settings,
            [this]() -> ClipboardNotifier & { return clipboard; },
            [this]() -> SyncNotifier & { return sync; });
        // Construction starts the first load on its own, so the wait covers both the single GET
        // and the end of loading. Tests then begin from a settled state.
        QTRY_VERIFY_WITH_TIMEOUT(client.server.requestsTo(teamsPath).size() == 1 && !notifier->state().isLoading,
                                 waitLimit);
    }

    template <typename T>
    void await(QCoro::Task<T> task)
    {
        // start() runs the task and returns an outcome shared with it, which the QTRY loop polls
        // while spinning the event loop.
        const auto outcome = start(std::move(task));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, waitLimit);
        // Rethrowing makes a failed call fail the test here, so refused calls use start() directly
        // instead.
        outcome->rethrow();
    }

    // Waits for the sync ticks a join or create set off, so that none is left running.
    void settleSync() { QTRY_VERIFY_WITH_TIMEOUT(!sync.isTickRunning(), waitLimit); }

    ClientFixture client;
    FakeTeamBackend backend;
    TeamApiService api;
    MosswickApiService mosswick;
    FakeHistoryCore history;
    FakeSyncCore syncCore;
    DiagnosticsLog log;
    // Declared after history and the settings holder it is built from, so both exist first.
    ClipboardNotifier clipboard{history, client.settings};
    // The sync notifier's last argument is a callback that ignores its string.
    SyncNotifier sync{syncCore, client.settings, mosswick, client.clock, log, [](const QString &) {}};
    std::unique_ptr<TeamNotifier> notifier;
};

} // namespace

class TestTeamService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One certificate serves every fixture. A Failure becomes QFAIL, and a failed initTestCase
    // stops the remaining tests from running.
    void initTestCase()
    {
        try {
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    // The cache holds T2 = "Beta" and T3 = "Old gamma"; the loaded list holds T1 = "Alpha" and T3
    // = "Gamma". An empty id, for the personal group, is labelled like an unknown one: "Team"
    // before the first load and "Former team" after it.
    void namesAndLabels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("loadedOnce");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("personal, not loaded")
            << QString() << false << std::optional<QString>() << QStringLiteral("Team");
        QTest::newRow("personal, loaded")
            << QString() << true << std::optional<QString>() << QStringLiteral("Former team");
        QTest::newRow("current team") << QStringLiteral("T1") << true << std::optional<QString>(QStringLiteral("Alpha"))
                                      << QStringLiteral("Alpha");
        QTest::newRow("loaded name wins over the cache")
            << QStringLiteral("T3") << true << std::optional<QString>(QStringLiteral("Gamma"))
            << QStringLiteral("Gamma");
        QTest::newRow("former team, cached")
            << QStringLiteral("T2") << true << std::optional<QString>(QStringLiteral("Beta")) << QStringLiteral("Beta");
        QTest::newRow("unknown, not loaded")
            << QStringLiteral("T9") << false << std::optional<QString>() << QStringLiteral("Team");
        QTest::newRow("unknown, loaded") << QStringLiteral("T9") << true << std::optional<QString>()
                                         << QStringLiteral("Former team");
    }

    void namesAndLabels()
    {
        QFETCH(QString, id);
        QFETCH(bool, loadedOnce);
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, label);
        // T3 is in both sources, so its row shows that the loaded name beats the cached one.
        TeamNames cached;
        cached.set(QStringLiteral("T2"), QStringLiteral("Beta"));
        cached.set(QStringLiteral("T3"), QStringLiteral("Old gamma"));
        TeamState state;
        state = state.copyWith({.knownNames = cached,
                                .loadedOnce = loadedOnce,
                                .teams = QList<TeamModel>{team(QStringLiteral("T1"), QStringLiteral("Alpha")),
                                                          team(QStringLiteral("T3"), QStringLiteral("Gamma"))}});
        QCOMPARE(state.nameFor(id), name);
        QCOMPARE(state.teamLabel(id), label);
    }

    // An error survives a copy that does not mention it. clearError beats an error set in the same
    // copy.
    void copyWithClearErrorWins()
    {
        const TeamState state = TeamState{}.copyWith({.error = QStringLiteral("e")});
        QCOMPARE(state.copyWith({.isLoading = true}).error, std::optional<QString>(QStringLiteral("e")));
        QCOMPARE(state.copyWith({.clearError = true, .error = QStringLiteral("f")}).error, std::nullopt);
    }

    // Absent, empty, unparsable and non-object values all give an empty cache. An object keeps its
    // members in stored order, unsorted, with the escaped quote decoded and the number 5 read as
    // "5".
    void storedNameCacheIsRead_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("never written") << std::optional<QString>() << QStringList{};
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringList{};
        QTest::newRow("not JSON") << std::optional<QString>(QStringLiteral("{oops")) << QStringList{};
        QTest::newRow("a JSON list") << std::optional<QString>(QStringLiteral(R"(["T1","Alpha"])")) << QStringList{};
        QTest::newRow("members in stored order")
            << std::optional<QString>(QStringLiteral("{\"zz\":\"Zed\", \"a\\\"b\":\"Quote\",\"T1\":5}"))
            << QStringList{QStringLiteral("zz=Zed"), QStringLiteral("a\"b=Quote"), QStringLiteral("T1=5")};
    }

    void storedNameCacheIsRead()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, entries);
        TeamFixture f(*m_certificate);
        if (stored)
            f.client.settings.set(cacheKey, *stored);
        // Failing the list leaves only the cached names in state, and the error check below shows
        // that a failed list load sets no error.
        f.backend.listFails = true;
        f.create();
        TeamNotifier &teams = *f.notifier;
        QStringList read;
        for (const auto &[id, name] : teams.state().knownNames.entries())
            read.append(id + QLatin1Char('=') + name);
        QCOMPARE(read, entries);
        QCOMPARE(teams.state().error, std::nullopt);
    }

    void loadsMergeNamesIntoTheCacheAndAFailedLoadKeepsThem()
    {
        TeamFixture f(*m_certificate);
        f.client.settings.set(cacheKey, QStringLiteral(R"({"T0":"Old","T1":"Alpha v0"})"));
        // The cache after loading keeps T0 though it is not listed, overwrites T1 where it stood,
        // skips T2's empty name, and appends T3.
        f.backend.teams = {teamJson(QStringLiteral("T1"), QStringLiteral("Alpha")),
                           teamJson(QStringLiteral("T2"), QString()),
                           teamJson(QStringLiteral("T3"), QStringLiteral("Gamma"))};
        f.create();
        TeamNotifier &teams = *f.notifier;
        QCOMPARE(teams.state().teamLabel(QStringLiteral("T0")), QStringLiteral("Old"));
        QVERIFY(teams.state().loadedOnce);
        QCOMPARE(teams.state().teams.size(), 3);
        // A changed name is overwritten in place; a team without a name is not added.
        QCOMPARE(f.client.settings.value(cacheKey), QStringLiteral(R"({"T0":"Old","T1":"Alpha","T3":"Gamma"})"));

        // A failed reload empties the team list but keeps loadedOnce, the known names and an empty
        // error. T3's label then comes from the cache alone.
        f.backend.listFails = true;
        const TeamNames names = teams.state().knownNames;
        f.await(teams.loadTeams());
        QVERIFY(teams.state().teams.isEmpty());
        QVERIFY(teams.state().loadedOnce);
        QCOMPARE(teams.state().knownNames, names);
        QCOMPARE(teams.state().error, std::nullopt);
        QCOMPARE(teams.state().teamLabel(QStringLiteral("T3")), QStringLiteral("Gamma"));
    }

    // Stale ids go when an answer replaces the list; the empty list of a failed load says nothing about
    // membership, so the stored selection stays.
    void selectionsArePrunedOnlyAgainstAnAnsweredList()
    {
        TeamFixture f(*m_certificate);
        const QString storedKey = QStringLiteral("active_group_ids");
        f.backend.listFails = true;
        // The selection is stored before the notifier exists, while the list fails, so the load in
        // create() has no answer either.
        f.await(f.clipboard.setSelectedGroups({QStringLiteral("T1"), QStringLiteral("gone")}));
        f.create();
        // The pruner starts after the first load has already failed, and watches both notifiers
        // from then on.
        SelectionPruner pruner(*f.notifier, f.clipboard);
        f.await(f.notifier->loadTeams());
        // answeredLoads counts only loads the server answered. Two failed loads leave it at 0 and
        // the stored selection untouched.
        QCOMPARE(f.notifier->state().answeredLoads, quint64(0));
        QCOMPARE(f.client.settings.value(storedKey), QStringLiteral("T1,gone"));

        f.backend.listFails = false;
        f.backend.teams = {teamJson(QStringLiteral("T2"), QStringLiteral("Two")),
                           teamJson(QStringLiteral("T1"), QStringLiteral("One"))};
        // The answered list holds T2 and T1, so "gone" is dropped and only T1 stays, in memory and
        // in the stored value.
        f.await(f.notifier->loadTeams());
        QCOMPARE(f.notifier->state().answeredLoads, quint64(1));
        QCOMPARE(f.clipboard.state().selectedGroupIds.toList(), QStringList{QStringLiteral("T1")});
        QCOMPARE(f.client.settings.value(storedKey), QStringLiteral("T1"));

        // A stale id added since is kept through a failed load, and the start of the next one.
        f.await(f.clipboard.setSelectedGroups({QStringLiteral("T1"), QStringLiteral("left")}));
        f.backend.listFails = true;
        f.await(f.notifier->loadTeams());
        QVERIFY(f.notifier->state().loadedOnce && f.notifier->state().teams.isEmpty());
        QCOMPARE(f.client.settings.value(storedKey), QStringLiteral("T1,left"));
    }

    // The name shown for the active group is "Personal" for an empty id, the team's name when it
    // is listed, and the bare id when it is not.
    void startRestoresTheActiveGroup_data()
    {
        QTest::addColumn<QString>("storedActive");
        QTest::addColumn<QString>("name");
        QTest::newRow("personal") << QString() << QStringLiteral("Personal");
        QTest::newRow("a current team") << QStringLiteral("T1") << QStringLiteral("Alpha");
        QTest::newRow("a team no longer listed") << QStringLiteral("T7") << QStringLiteral("T7");
    }

    void startRestoresTheActiveGroup()
    {
        QFETCH(QString, storedActive);
        QFETCH(QString, name);
        TeamFixture f(*m_certificate);
        f.client.settings.set(QStringLiteral("active_group_id"), storedActive);
        f.backend.teams = {teamJson(QStringLiteral("T1"), QStringLiteral("Alpha"))};
        f.create();
        TeamNotifier &teams = *f.notifier;
        // The name may be set after create()'s wait ends, so it is polled.
        QTRY_COMPARE_WITH_TIMEOUT(teams.state().activeGroupName, name, waitLimit);
        QCOMPARE(teams.state().activeGroupId, storedActive);
    }

    void joiningSwitchesTheTeamOnAndSyncOn_data()
    {
        QTest::addColumn<QStringList>("selectedBefore");
        QTest::addColumn<QString>("storedAfter");
        // T5 is appended to a selection without it; one that already holds it keeps its order with
        // no second copy.
        QTest::newRow("new to the selection") << QStringList{QStringLiteral("T1")} << QStringLiteral("T1,T5");
        QTest::newRow("already selected")
            << QStringList{QStringLiteral("T5"), QStringLiteral("T1")} << QStringLiteral("T5,T1");
    }

    void joiningSwitchesTheTeamOnAndSyncOn()
    {
        QFETCH(QStringList, selectedBefore);
        QFETCH(QString, storedAfter);
        TeamFixture f(*m_certificate);
        f.backend.invites.insert(QStringLiteral("JOIN5"), teamJson(QStringLiteral("T5"), QStringLiteral("Five")));
        f.create();
        TeamNotifier &teams = *f.notifier;
        f.await(f.clipboard.setSelectedGroups(GroupIdSet::fromList(selectedBefore)));
        // Overwriting the stored selection shows that joining rewrites it from the clipboard's
        // in-memory selection.
        f.client.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("stale"));

        // A successful join turns sync on once and starts its timer. settleSync then lets the
        // ticks this set off finish before the checks.
        f.await(teams.joinTeam(QStringLiteral("JOIN5")));
        f.settleSync();
        QCOMPARE(f.client.settings.value(QStringLiteral("active_group_ids")), storedAfter);
        QCOMPARE(f.clipboard.state().selectedGroupIds.toList().join(QLatin1Char(',')), storedAfter);
        QCOMPARE(f.syncCore.syncEnabledCalls, QList<bool>({true}));
        QVERIFY(f.sync.isTimerRunning());
        QCOMPARE(teams.state().nameFor(QStringLiteral("T5")), std::optional<QString>(QStringLiteral("Five")));
        QVERIFY(!teams.state().isLoading);
        // Stops the sync notifier that the join started, before the fixture is destroyed.
        f.sync.dispose();
    }

    void aRefusedJoinIsRaisedAndKeptUntilTheNextLoad()
    {
        TeamFixture f(*m_certificate);
        f.create();
        TeamNotifier &teams = *f.notifier;
        // Started without await so that the exception can be checked instead of failing the test.
        const auto outcome = start(teams.joinTeam(QStringLiteral("NOPE")));
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, waitLimit);
        QVERIFY_THROWS_EXCEPTION(InvalidInviteCodeException, outcome->rethrow());
        // The refusal leaves a readable error, ends loading and never turns sync on; the next load
        // clears the error.
        QCOMPARE(teams.state().error, std::optional<QString>(QStringLiteral("Invalid or expired invite code.")));
        QVERIFY(!teams.state().isLoading);
        QVERIFY(f.syncCore.syncEnabledCalls.isEmpty());
        f.await(teams.loadTeams());
        QCOMPARE(teams.state().error, std::nullopt);
    }

    // T1 starts active. Removing it falls back to the personal group (an empty id) whether it is
    // left or deleted; removing T2 keeps T1.
    void leavingTheActiveTeamFallsBackToPersonal_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("activeAfter");
        QTest::addColumn<QString>("nameAfter");
        QTest::newRow("leave the active team")
            << false << QStringLiteral("T1") << QString() << QStringLiteral("Personal");
        QTest::newRow("leave another team")
            << false << QStringLiteral("T2") << QStringLiteral("T1") << QStringLiteral("Alpha");
        QTest::newRow("delete the active team")
            << true << QStringLiteral("T1") << QString() << QStringLiteral("Personal");
    }

    void leavingTheActiveTeamFallsBackToPersonal()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, removed);
        QFETCH(QString, activeAfter);
        QFETCH(QString, nameAfter);
        TeamFixture f(*m_certificate);
        f.client.settings.set(QStringLiteral("active_group_id"), QStringLiteral("T1"));
        f.backend.teams = {teamJson(QStringLiteral("T1"), QStringLiteral("Alpha")),
                           teamJson(QStringLiteral("T2"), QStringLiteral("Beta"))};
        f.create();
        TeamNotifier &teams = *f.notifier;
        QTRY_COMPARE_WITH_TIMEOUT(teams.state().activeGroupName, QStringLiteral("Alpha"), waitLimit);

        f.await(deleting ? teams.deleteTeam(removed) : teams.leaveTeam(removed));
        const QString expectedPath =
            teamsPath + QLatin1Char('/') + removed + (deleting ? QString() : QStringLiteral("/leave"));
        QCOMPARE(f.client.server.requestsTo(expectedPath).size(), 1);
        QCOMPARE(teams.state().teams.size(), 1);
        QCOMPARE(f.client.settings.value(QStringLiteral("active_group_id")), activeAfter);
        QCOMPARE(teams.state().activeGroupId, activeAfter);
        QCOMPARE(teams.state().activeGroupName, nameAfter);
        // The former team keeps its name for its old items.
        QCOMPARE(teams.state().teamLabel(removed),
                 removed == QLatin1String("T1") ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
    }

private:
    // Built once in initTestCase and shared by every fixture.
    std::unique_ptr<TestCertificate> m_certificate;
};

// Runs with a core application's event loop, which the QTRY waits spin for the coroutines and the
// stub server.
QTEST_GUILESS_MAIN(TestTeamService)
#include "test_team_service.moc"
