/*
 * Drives ClipboardNotifier against FakeHistoryCore and an InMemorySettingsStore, then checks the
 * calls the fake core logged as text, the notifier's state and the settings keys it wrote. Each
 * test builds a fresh ClipboardFixture, so no state carries from one test to the next. The fake
 * core answers without suspending, so run can require every notifier coroutine to have finished
 * when it returns, and the checks follow straight after. Setting the fake core's failure text
 * makes its calls fail, and its undeletable list makes single deletions refuse.
 */
#include "support/fake_history_core.h"
#include "support/task_outcome.h"

#include "application/clipboard_service.h"
#include "infrastructure/settings/in_memory_settings_store.h"

#include <QSignalSpy>
#include <QTest>

using namespace tandril;
using namespace tandril::testing;

namespace {

// Copies C strings, read as UTF-8, into a list in the given order; used for expected ids and
// expected call logs.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Keeps list order, so comparing idsOf results checks the order of items as well as which ones are
// present.
QStringList idsOf(const QList<ClipboardItemPtr> &items)
{
    QStringList ids;
    for (const ClipboardItemPtr &item : items)
        ids.append(item->id);
    return ids;
}

// Runs a task that completes without yielding (the core answers at once) and checks that it did.
template <typename T>
void run(QCoro::Task<T> task)
{
    // done is false when the task suspended instead of finishing; a failed QVERIFY here returns
    // only from run, and the test goes on already marked as failed.
    const auto outcome = start(std::move(task));
    QVERIFY(outcome->done);
    // Comes after the done check so a failure the task ended with reaches the test instead of
    // staying inside the outcome.
    outcome->rethrow();
}

struct ClipboardFixture
{
    // The body runs after every member, the notifier included, has been built, so dev-1 and u1 can
    // reach the notifier only through reads it makes later: the flag test expects dev-1 in the
    // core calls, and clearScope treats items of group u1 as personal.
    ClipboardFixture()
    {
        settings.set(QStringLiteral("mw_device_id"), QStringLiteral("dev-1"));
        settings.set(QStringLiteral("mw_user_id"), QStringLiteral("u1"));
    }

    // Declaration order is construction order: core and settings exist before the notifier that is
    // given both, and the spy is built last so it connects to a finished notifier.
    FakeHistoryCore core;
    InMemorySettingsStore settings;
    ClipboardNotifier notifier{core, settings};
    QSignalSpy changes{&notifier, &ClipboardNotifier::stateChanged};
};

} // namespace

class TestClipboardService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An absent error and an explicit nullopt both keep the old error, so only clearError removes
    // it, and it wins even over a new error given in the same call; clearFilter likewise beats a
    // new activeFilter, and an unrelated field such as isLoading leaves the filter alone.
    void copyWithKeepsAnErrorUnlessCleared()
    {
        const ClipboardState base =
            ClipboardState{}.copyWith({.error = QStringLiteral("e"), .activeFilter = QStringLiteral("TEXT")});
        QCOMPARE(base.copyWith({}).error, std::optional<QString>(QStringLiteral("e")));
        QCOMPARE(base.copyWith({.error = std::nullopt}).error, std::optional<QString>(QStringLiteral("e")));
        QCOMPARE(base.copyWith({.error = QStringLiteral("x"), .clearError = true}).error, std::nullopt);
        QCOMPARE(base.copyWith({.isLoading = true}).activeFilter, std::optional<QString>(QStringLiteral("TEXT")));
        QCOMPARE(base.copyWith({.activeFilter = QStringLiteral("IMAGE"), .clearFilter = true}).activeFilter,
                 std::nullopt);
    }

    // An empty selection reads the whole history; otherwise the group ids go to getByGroups in
    // selection order. The shown ids follow the core's order, not the selection: T2,T1 still shows
    // t1 before t2, and the ungrouped p1 appears next to the selected teams.
    void loadReadsTheWholeHistoryOrTheSelectedGroups_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no group selected")
            << QStringList{} << QStringLiteral("getHistory") << texts({"p1", "t1", "t2"});
        QTest::newRow("one team") << texts({"T1"}) << QStringLiteral("getByGroups:T1") << texts({"p1", "t1"});
        QTest::newRow("two teams, in order")
            << texts({"T2", "T1"}) << QStringLiteral("getByGroups:T2,T1") << texts({"p1", "t1", "t2"});
    }

    void loadReadsTheWholeHistoryOrTheSelectedGroups()
    {
        QFETCH(QStringList, selected);
        QFETCH(QString, call);
        QFETCH(QStringList, shown);
        ClipboardFixture f;
        f.core.items = {historyItem(QStringLiteral("p1")),
                        historyItem(QStringLiteral("t1"), QStringLiteral("TEXT"), QStringLiteral("T1")),
                        historyItem(QStringLiteral("t2"), QStringLiteral("TEXT"), QStringLiteral("T2"))};
        // setSelectedGroups both changes the selection and loads, which is why exactly one read
        // call is logged.
        run(f.notifier.setSelectedGroups(GroupIdSet::fromList(selected)));
        QCOMPARE(f.core.calls, QStringList{call});
        QCOMPARE(idsOf(f.notifier.state().items), shown);
        QVERIFY(!f.notifier.state().isLoading);
        // selection, loading, loaded: one signal each
        QCOMPARE(f.changes.count(), 3);
    }

    // setFilter is not a coroutine, so the filtered view is in place as soon as it returns.
    // Matching ignores case: the filter image keeps IMAGE and image items and hides TEXT. The
    // filter then survives a group toggle and a reload, and clearing it brings back all three
    // items in core order.
    void typeFilterIgnoresCaseAndSurvivesLoadsAndGroupChanges()
    {
        ClipboardFixture f;
        f.core.items = {historyItem(QStringLiteral("i1"), QStringLiteral("IMAGE")),
                        historyItem(QStringLiteral("x1"), QStringLiteral("TEXT")),
                        historyItem(QStringLiteral("i2"), QStringLiteral("image"), QStringLiteral("T1"))};
        f.notifier.setFilter(QStringLiteral("image"));
        QCOMPARE(idsOf(f.notifier.state().items), texts({"i1", "i2"}));
        run(f.notifier.toggleGroup(QStringLiteral("T1")));
        run(f.notifier.load());
        QCOMPARE(f.notifier.state().activeFilter, std::optional<QString>(QStringLiteral("image")));
        QCOMPARE(idsOf(f.notifier.state().items), texts({"i1", "i2"}));
        f.notifier.setFilter(std::nullopt);
        QCOMPARE(f.notifier.state().activeFilter, std::nullopt);
        QCOMPARE(idsOf(f.notifier.state().items), texts({"i1", "x1", "i2"}));
    }

    // Setting failure makes the fake core's calls fail with that text; the second load keeps p1
    // from the first, records the text as error and still ends loading. Resetting failure lets the
    // third load succeed, and that success clears the error.
    void aFailedLoadKeepsTheItemsAndTheNextLoadClearsTheError()
    {
        ClipboardFixture f;
        f.core.items = {historyItem(QStringLiteral("p1"))};
        run(f.notifier.load());
        f.core.failure = QStringLiteral("database is locked");
        run(f.notifier.load());
        QCOMPARE(f.notifier.state().error, std::optional<QString>(QStringLiteral("database is locked")));
        QCOMPARE(idsOf(f.notifier.state().items), texts({"p1"}));
        QVERIFY(!f.notifier.state().isLoading);
        f.core.failure.reset();
        run(f.notifier.load());
        QCOMPARE(f.notifier.state().error, std::nullopt);
    }

    // Stored ids are split on commas, empty pieces are dropped and a repeat keeps its first
    // position, so ,A,,B,A gives A,B. An empty string and a key never written both give an empty
    // selection.
    void restoreGroupsReadsTheStoredSelection_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QStringList>("restored");
        QTest::newRow("leading comma, empty piece, repeat")
            << std::optional<QString>(QStringLiteral(",A,,B,A")) << texts({"A", "B"});
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringList{};
        QTest::newRow("never written") << std::optional<QString>() << QStringList{};
    }

    void restoreGroupsReadsTheStoredSelection()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QStringList, restored);
        ClipboardFixture f;
        // Only rows with a value write the key, so the never written row leaves it absent and get
        // returns nullopt.
        if (stored)
            f.settings.set(QStringLiteral("active_group_ids"), *stored);
        run(f.notifier.restoreGroups());
        QCOMPARE(f.notifier.state().selectedGroupIds.toList(), restored);
        QCOMPARE(f.core.calls.size(), 1);                                     // and loads
        QCOMPARE(f.settings.get(QStringLiteral("active_group_ids")), stored); // nothing written back
    }

    // Each change writes two keys: active_group_id holds the first id and active_group_ids the
    // comma-joined list in selection order, so selecting B,A stores B and B,A.
    void theSelectionIsStoredOnEveryChange()
    {
        ClipboardFixture f;
        run(f.notifier.setSelectedGroups({QStringLiteral("B"), QStringLiteral("A")}));
        QCOMPARE(f.settings.value(QStringLiteral("active_group_id")), QStringLiteral("B"));
        QCOMPARE(f.settings.value(QStringLiteral("active_group_ids")), QStringLiteral("B,A"));

        // Toggling twice gives the same members back; the id moves to the end.
        run(f.notifier.toggleGroup(QStringLiteral("B")));
        run(f.notifier.toggleGroup(QStringLiteral("B")));
        QCOMPARE(f.notifier.state().selectedGroupIds.toList(), texts({"A", "B"}));
        // The stored list is rewritten on each toggle, so it follows the new order.
        QCOMPARE(f.settings.value(QStringLiteral("active_group_ids")), QStringLiteral("A,B"));

        run(f.notifier.setSelectedGroups({}));
        // An empty selection writes empty strings to both keys instead of removing them, and get
        // tells an empty value from an absent one.
        QCOMPARE(f.settings.get(QStringLiteral("active_group_id")), std::optional<QString>(QString()));
        QCOMPARE(f.settings.get(QStringLiteral("active_group_ids")), std::optional<QString>(QString()));
    }

    // Favourite and pin changes send this device's id from settings with the new flag, while
    // deleteItem sends the device id its caller passed; each successful change is followed by a
    // getHistory reload. A failed change records the core's text as error and does not reload.
    void flagChangesPassThisDeviceAndTheNewValue()
    {
        ClipboardFixture f;
        run(f.notifier.toggleFavorite(QStringLiteral("i1"), true));
        run(f.notifier.togglePin(QStringLiteral("i2"), false));
        run(f.notifier.deleteItem(QStringLiteral("i3"), QStringLiteral("dev-9")));
        QCOMPARE(f.core.calls,
                 texts({"setFavorite:i1:dev-1:true",
                        "getHistory",
                        "setPinned:i2:dev-1:false",
                        "getHistory",
                        "delete:i3:dev-9",
                        "getHistory"}));

        f.core.failure = QStringLiteral("no such item");
        f.core.calls.clear();
        run(f.notifier.togglePin(QStringLiteral("i2"), true));
        QCOMPARE(f.core.calls, texts({"setPinned:i2:dev-1:true"})); // no reload
        QCOMPARE(f.notifier.state().error, std::optional<QString>(QStringLiteral("no such item")));
    }

    // In scopes, an empty QString selects personal items: those with no group and those of group
    // u1, the user id in settings. includePinned adds the pinned and favourite items of each
    // cleared scope. In the last row T0 is both a former team and a scope, and its item old is
    // removed through deletePersonal instead of delete.
    void clearScopeDeletesTheChosenScopes_data()
    {
        QTest::addColumn<QStringList>("formerTeams");
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<bool>("includePinned");
        QTest::addColumn<QStringList>("deletions");
        QTest::newRow("no scope: nothing at all") << QStringList{} << QStringList{} << true << QStringList{};
        QTest::newRow("personal, pinned kept")
            << QStringList{} << QStringList{QString()} << false << texts({"delete:p1:dev-1", "delete:own:dev-1"});
        QTest::newRow("personal with pinned and favourites")
            << QStringList{} << QStringList{QString()} << true
            << texts({"delete:p1:dev-1", "delete:own:dev-1", "delete:pin:dev-1", "delete:fav:dev-1"});
        QTest::newRow("one team") << QStringList{} << texts({"T1"}) << false << texts({"delete:t1:dev-1"});
        QTest::newRow("former team from own devices only")
            << texts({"T0"}) << texts({"T0", "T1"}) << true
            << texts({"delete:t1:dev-1", "delete:t1pin:dev-1", "deletePersonal:old:dev-1"});
    }

    void clearScopeDeletesTheChosenScopes()
    {
        QFETCH(QStringList, formerTeams);
        QFETCH(QStringList, scopes);
        QFETCH(bool, includePinned);
        QFETCH(QStringList, deletions);
        ClipboardFixture f;
        // A null group id, for the personal pinned and favourite items.
        const QString none;
        f.core.items = {historyItem(QStringLiteral("p1")),
                        historyItem(QStringLiteral("own"), QStringLiteral("TEXT"), QStringLiteral("u1")),
                        historyItem(QStringLiteral("pin"), QStringLiteral("TEXT"), none, true),
                        historyItem(QStringLiteral("fav"), QStringLiteral("TEXT"), none, false, true),
                        historyItem(QStringLiteral("t1"), QStringLiteral("TEXT"), QStringLiteral("T1")),
                        historyItem(QStringLiteral("t1pin"), QStringLiteral("TEXT"), QStringLiteral("T1"), true),
                        historyItem(QStringLiteral("old"), QStringLiteral("TEXT"), QStringLiteral("T0"))};
        // A filter and a selection in place do not narrow what is cleared.
        f.notifier.setFilter(QStringLiteral("IMAGE"));
        run(f.notifier.setSelectedGroups({QStringLiteral("T2")}));
        f.core.calls.clear();

        run(f.notifier.clearScope(GroupIdSet::fromList(formerTeams), GroupIdSet::fromList(scopes), includePinned));
        QCOMPARE(f.core.deletions(), deletions);
        // No scope means no core calls at all, not even a reload; otherwise clearScope ends by
        // reloading with the selection still in place, T2, not with the scopes it cleared.
        if (scopes.isEmpty())
            QVERIFY(f.core.calls.isEmpty());
        else
            QCOMPARE(f.core.calls.last(), QStringLiteral("getByGroups:T2"));
    }

    // 2500 personal items are read in pages at offsets 0, 1000 and 2000, and a delete is tried for
    // every one although p7 refuses. The refusal is not reported as an error, and after the
    // closing reload p7 is the only item left in both the core and the state.
    void clearScopeReachesItemsBeyondTheFirstThousand()
    {
        ClipboardFixture f;
        for (int i = 0; i < 2500; ++i)
            f.core.items.append(historyItem(QStringLiteral("p") + QString::number(i)));
        f.core.undeletable = {QStringLiteral("p7")};

        run(f.notifier.clearScope({}, {QString()}, false));
        QCOMPARE(f.core.calls.filter(QStringLiteral("getHistoryPage:")),
                 texts({"getHistoryPage:0", "getHistoryPage:1000", "getHistoryPage:2000"}));
        QCOMPARE(f.core.deletions().size(), 2500); // one refused delete does not stop the rest
        QCOMPARE(idsOf(f.core.items), texts({"p7"}));
        QCOMPARE(idsOf(f.notifier.state().items), texts({"p7"}));
        QCOMPARE(f.notifier.state().error, std::nullopt);
    }

    // When the read before deleting fails, nothing is deleted and the read's text becomes the
    // state's error.
    void clearScopeReportsAFailedRead()
    {
        ClipboardFixture f;
        f.core.failure = QStringLiteral("disk I/O error");
        run(f.notifier.clearScope({}, {QString()}, true));
        QCOMPARE(f.core.deletions(), QStringList{});
        QCOMPARE(f.notifier.state().error, std::optional<QString>(QStringLiteral("disk I/O error")));
    }
};

QTEST_GUILESS_MAIN(TestClipboardService)
#include "test_clipboard_service.moc"
