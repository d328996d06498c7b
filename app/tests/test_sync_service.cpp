/*
 * Tests for SyncNotifier, the periodic engine that uploads pending payloads and meta events from
 * the core to the event backend and pulls remote events back page by page. SyncFixture wires the
 * notifier to a FakeSyncCore, a FakeEventBackend reached through the ClientFixture's local server,
 * a DiagnosticsLog reading the fixture clock, and a capture of debug lines. The clock moves only
 * when a test advances it, so each tick is triggered on purpose. Tests switch sync on, step the
 * clock by 5 seconds, then compare what the backend received, what the core marked and what was
 * logged.
 */
#include "support/client_fixture.h"
#include "support/fake_event_backend.h"
#include "support/fake_sync_core.h"
#include "support/task_outcome.h"

#include "application/diagnostics_log.h"
#include "application/sync_service.h"
#include "infrastructure/api/mosswick_api_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace tandril;
using namespace tandril::testing;
using namespace std::chrono_literals;

namespace {

// How long a step may take on a loaded machine or under the sanitizers before the test gives up on it.
constexpr int waitLimit = 60'000;

// Stored as the device id by every fixture; the notifier passes it to the core when reading
// pending payloads, as payloadReads shows.
const QString deviceId = QStringLiteral("dev-1");

// Lets expected lists be written as brace lists of plain literals.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// A minimal upload payload carrying eventId as event_id, the id the notifier extracts to mark the
// event after a good post.
QString payload(const QString &eventId)
{
    return QStringLiteral(R"({"event_id":")") + eventId + QStringLiteral(R"(","content":"x"})");
}

// The engine wired to a fake core and the stub backend, time standing still until the test ticks.
struct SyncFixture
{
    // Members are built in declaration order, so client, core, backend, log and api exist before
    // notifier takes them; the log's clock lambda reads client, which is built first.
    explicit SyncFixture(const TestCertificate &certificate)
        : client(certificate), log([this] { return client.clock.now(); }), api(client.client),
          notifier(
              core, client.settings, api, client.clock, log, [this](const QString &line) { debugLines.append(line); })
    {
        // Every request reaching the local server goes to the fake backend, which records posts
        // and fetches.
        client.server.setHandler([this](const RecordedRequest &request) { return backend.handle(request); });
        client.settings.set(QStringLiteral("mw_device_id"), deviceId);
        client.signIn(QStringLiteral("token"), QStringLiteral("refresh"));
    }

    // Switches sync on, which ticks at once, and waits for that tick.
    void switchOn()
    {
        // Counting before switching on makes the wait succeed only on a new tickFinished, not one
        // recorded earlier.
        const int before = finishedTicks.count();
        start(notifier.setEnabled(true));
        QTRY_COMPARE_WITH_TIMEOUT(finishedTicks.count(), before + 1, waitLimit);
    }

    // Lets 5 seconds pass and waits for the tick the timer started.
    void tick()
    {
        const int before = finishedTicks.count();
        // The notifier's timer runs on this fake clock, so advancing it fires the next tick
        // without real waiting.
        client.clock.advance(5s);
        QTRY_COMPARE_WITH_TIMEOUT(finishedTicks.count(), before + 1, waitLimit);
    }

    // The diagnostics messages without their time stamps.
    QStringList diagnostics() const
    {
        QStringList messages;
        for (const QString &line : log.lines())
            messages.append(line.mid(QStringLiteral("00:00:00.000 [app] ").size()));
        return messages;
    }

    ClientFixture client;
    FakeSyncCore core;
    FakeEventBackend backend;
    DiagnosticsLog log;
    MosswickApiService api;
    QStringList debugLines;
    SyncNotifier notifier;
    // Declared after notifier so the spy connects to an object already constructed.
    QSignalSpy finishedTicks{&notifier, &SyncNotifier::tickFinished};
};

} // namespace

class TestSyncService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One certificate serves the whole run and is lent to every fixture; a Failure while making it
    // fails the test case with its message.
    void initTestCase()
    {
        try {
            m_certificate = std::make_unique<TestCertificate>();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    // copyWith keeps the old error when the error field is empty or nullopt and drops it only when
    // clearError is set, even if a new error is given alongside; fields not given keep their
    // values.
    void copyWithReplacesGivenFieldsAndClearsTheError()
    {
        const SyncState base{.status = SyncStatus{.isEnabled = true}, .isLoading = false, .error = QStringLiteral("e")};
        QCOMPARE(base.copyWith({}).error, std::optional<QString>(QStringLiteral("e")));
        QCOMPARE(base.copyWith({.error = std::nullopt}).error, std::optional<QString>(QStringLiteral("e")));
        QCOMPARE(base.copyWith({.error = QStringLiteral("f"), .clearError = true}).error, std::nullopt);
        const SyncState loading = base.copyWith({.isLoading = true});
        QVERIFY(loading.isLoading);
        QCOMPARE(loading.status, base.status);
        QCOMPARE(loading.error, base.error);
    }

    // Three pending payloads go out in reverse order, C, B, A, each marked in the core after its
    // post; the first tick fetches from 0 even though the core watermark is 40.
    void switchingOnTicksAtOncePostingLastToFirstFromSequenceZero()
    {
        SyncFixture f(*m_certificate);
        f.core.watermark = 40;
        f.core.pendingPayloads = {
            payload(QStringLiteral("A")), payload(QStringLiteral("B")), payload(QStringLiteral("C"))};
        f.switchOn();

        QCOMPARE(f.backend.postedEventIds, texts({"C", "B", "A"}));
        QCOMPARE(f.core.markedEvents, texts({"C", "B", "A"}));
        QCOMPARE(f.core.payloadReads, QStringList({deviceId}));
        QCOMPARE(f.backend.fetchedFrom, QList<qint64>({0}));
        QCOMPARE(f.core.syncEnabledCalls, QList<bool>({true}));
        QVERIFY(f.notifier.isTimerRunning());
        QCOMPARE(f.notifier.state().status, std::optional<SyncStatus>(SyncStatus{.isEnabled = true}));
        QCOMPARE(
            f.diagnostics(),
            texts({"sync toggled ON", "upload: 3 pending item(s)", "upload ok: C", "upload ok: B", "upload ok: A"}));
        // Debug lines go to the separate hook, not to the diagnostics log.
        QVERIFY(f.debugLines.contains(QStringLiteral("[SYNC_DBG] _uploadPending: 3 pending item(s) for device dev-1")));
        QVERIFY(f.debugLines.contains(QStringLiteral("[SYNC_DBG] upload result ok=true for event_id=C")));

        // The next catch-up starts from the core's watermark.
        f.tick();
        QCOMPARE(f.backend.fetchedFrom, QList<qint64>({0, 40}));
        QVERIFY(!f.notifier.isFullResyncPending());
    }

    // Rows cover an id with and without blanks around the colon, a missing id and a non-text id;
    // the last two show as "null" and are never marked.
    void eventIdIsFoundByPattern_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<bool>("marked");
        QTest::newRow("compact") << QStringLiteral(R"({"event_id":"e1","x":1})") << QStringLiteral("e1") << true;
        QTest::newRow("blanks around the colon")
            << QStringLiteral(R"({"x":1, "event_id" :  "e2"})") << QStringLiteral("e2") << true;
        QTest::newRow("no event id") << QStringLiteral(R"({"id":"e3"})") << QStringLiteral("null") << false;
        QTest::newRow("event id not a text") << QStringLiteral(R"({"event_id":7})") << QStringLiteral("null") << false;
    }

    void eventIdIsFoundByPattern()
    {
        QFETCH(QString, payload);
        QFETCH(QString, shownId);
        QFETCH(bool, marked);
        SyncFixture f(*m_certificate);
        f.core.pendingPayloads = {payload};
        f.switchOn();
        // The second tick shows whether the payload was marked: an unmarked one stays pending in
        // the fake core and is posted again.
        f.tick();

        // Without an id the payload is accepted but never marked, so it goes out on every tick.
        QCOMPARE(f.client.server.requestsTo(FakeEventBackend::eventsPath).size(), marked ? 1 : 2);
        QCOMPARE(f.core.markedEvents, marked ? QStringList{shownId} : QStringList{});
        // The id is logged as found, or as "null" when none is found.
        QVERIFY(f.debugLines.contains(QStringLiteral("[SYNC_DBG] uploading event_id=") + shownId));
        QVERIFY(f.diagnostics().contains(QStringLiteral("upload ok: ") + shownId));
    }

    // Of three payloads A posts, the malformed one has no id and C is refused; the error counts
    // both failures, only A is marked and two stay pending. Once C is accepted on the next tick
    // the error clears.
    void failedUploadsAreCountedKeptAndClearedWhenTheyGoThrough()
    {
        SyncFixture f(*m_certificate);
        f.core.pendingPayloads = {
            payload(QStringLiteral("A")), QStringLiteral("{not json"), payload(QStringLiteral("C"))};
        f.backend.refuse = {QStringLiteral("C")};
        f.switchOn();

        QCOMPARE(f.notifier.state().error,
                 std::optional<QString>(QStringLiteral("2 item(s) failed to upload; retrying")));
        QCOMPARE(f.core.markedEvents, texts({"A"}));
        QCOMPARE(f.core.pendingPayloads.size(), 2);
        const QStringList lines = f.diagnostics();
        QVERIFY(lines.contains(QStringLiteral("upload ok: A")));
        // Failure lines put a reason between " — " and " (kept for retry)"; the reason is not
        // pinned, so only the two ends are checked.
        const auto failedLine = [&](const QString &id) {
            return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return line.startsWith(QStringLiteral("upload failed: ") + id + QStringLiteral(" — ")) &&
                       line.endsWith(QStringLiteral(" (kept for retry)"));
            });
        };
        QVERIFY(failedLine(QStringLiteral("C")));
        QVERIFY(failedLine(QStringLiteral("null")));

        // Dropping the malformed payload leaves C as the only retry, so a clean tick can clear the
        // error.
        f.core.pendingPayloads = {payload(QStringLiteral("C"))};
        f.backend.refuse.clear();
        f.tick();
        QCOMPARE(f.notifier.state().error, std::nullopt);
        QCOMPARE(f.core.markedEvents, texts({"A", "C"}));
    }

    // Two ways the upload step gives up before posting: an empty stored device id, or the core
    // failing to list pending payloads.
    void uploadsAreSkippedButCatchUpRuns_data()
    {
        QTest::addColumn<QString>("storedDeviceId");
        QTest::addColumn<bool>("pendingFails");
        QTest::addColumn<QString>("debugLine");
        QTest::newRow("device id empty") << QStringLiteral("") << false
                                         << QStringLiteral("[SYNC_DBG] _uploadPending: deviceId empty, skip");
        QTest::newRow("pending read fails")
            << QStringLiteral("dev-1") << true
            << QStringLiteral("[SYNC_DBG] _uploadPending: getPendingSyncPayloads threw: db locked");
    }

    // Either way no event is posted, yet the meta event is still sent and the catch-up still
    // fetches from 0, so one failing step does not stop the rest of the tick.
    void uploadsAreSkippedButCatchUpRuns()
    {
        QFETCH(QString, storedDeviceId);
        QFETCH(bool, pendingFails);
        QFETCH(QString, debugLine);
        SyncFixture f(*m_certificate);
        // Overwrites the id the fixture stored with the row's value.
        f.client.settings.set(QStringLiteral("mw_device_id"), storedDeviceId);
        f.core.pendingPayloads = {payload(QStringLiteral("A"))};
        if (pendingFails)
            f.core.pendingFailure = QStringLiteral("db locked");
        f.core.pendingMetaEvents = {QStringLiteral(R"({"op_id":"op1","event_type":"pin"})")};
        f.switchOn();

        QVERIFY(f.debugLines.contains(debugLine));
        QVERIFY(f.client.server.requestsTo(FakeEventBackend::eventsPath).isEmpty());
        QCOMPARE(f.backend.postedMeta.size(), 1);
        QCOMPARE(f.backend.fetchedFrom, QList<qint64>({0}));
    }

    // Of five meta events, three reach the backend in their order (m1, m3, then op4), only op1 and
    // op4 are marked, two failures are logged as kept for retry, and the state error stays clear.
    void metaEventsGoInOrderAndABadOneDoesNotStopTheRest()
    {
        SyncFixture f(*m_certificate);
        f.core.pendingMetaEvents = {
            QStringLiteral(
                R"({"op_id":"op1","event_id":"m1","event_type":"pin","item_id":"i1","group_id":"","payload":{}})"),
            QStringLiteral("not json"),
            QStringLiteral(R"({"op_id":5,"event_type":"favorite"})"),
            QStringLiteral(R"({"event_id":"m3","event_type":"delete"})"),
            QStringLiteral(R"({"op_id":"op4","event_type":"unpin"})"),
        };
        f.switchOn();

        QCOMPARE(f.backend.postedMeta.size(), 3);
        QCOMPARE(f.backend.postedMeta.at(0).value(QStringLiteral("event_id")).toString(), QStringLiteral("m1"));
        // op_id stays local for marking and is removed from the posted object.
        QVERIFY(!f.backend.postedMeta.at(0).contains(QStringLiteral("op_id")));
        QCOMPARE(f.backend.postedMeta.at(1).value(QStringLiteral("event_id")).toString(), QStringLiteral("m3"));
        QCOMPARE(f.core.markedMetaEvents, texts({"op1", "op4"}));
        const QStringList lines = f.diagnostics();
        QCOMPARE(lines.filter(QStringLiteral("meta upload ok: ")),
                 texts({"meta upload ok: pin", "meta upload ok: unpin"}));
        QCOMPARE(lines.filter(QStringLiteral("meta upload failed: ")).size(), 2);
        for (const QString &line : lines.filter(QStringLiteral("meta upload failed: ")))
            QVERIFY(line.endsWith(QStringLiteral(" (kept for retry)")));
        QCOMPARE(f.notifier.state().error, std::nullopt);
    }

    // Columns give the backend kind, the core watermark, the expected fetch starts (empty means
    // not compared) and the pages the core applies; fullPage builds 200 events, a full page.
    void catchUpPaging_data()
    {
        QTest::addColumn<int>("backendKind");
        QTest::addColumn<qint64>("watermark");
        QTest::addColumn<QList<qint64>>("fetchedFrom");
        QTest::addColumn<int>("appliedPages");
        // 0: stored events 1..n; 1: a full page whose highest sequence is the one asked from; 2: full pages
        // without end; 3: a full page of events without integer sequence numbers.
        QTest::newRow("short page ends") << 0 << qint64(0) << QList<qint64>{0} << 1;
        // 250 stored events: the first page of 200 ends at 200, so the next fetch starts there and
        // its short page of 50 ends paging.
        QTest::newRow("full page then short page") << 0 << qint64(0) << QList<qint64>{0, 200} << 2;
        // Kind 1 returns sequences from−199 through from, e.g. 101..300 when asked from 300, so
        // the highest equals the start and paging stops after one page.
        QTest::newRow("full page ending at from") << 1 << qint64(300) << QList<qint64>{300} << 1;
        // Kind 2 always returns a full page above from, so only the 100-page cap ends the loop.
        QTest::newRow("at most 100 pages") << 2 << qint64(0) << QList<qint64>{} << 100;
        // Kind 3 sends sequence numbers as strings, which give no next start, so paging stops
        // after one page.
        QTest::newRow("sequence numbers not integers") << 3 << qint64(0) << QList<qint64>{0} << 1;
    }

    void catchUpPaging()
    {
        QFETCH(int, backendKind);
        QFETCH(qint64, watermark);
        QFETCH(QList<qint64>, fetchedFrom);
        QFETCH(int, appliedPages);
        SyncFixture f(*m_certificate);
        f.core.watermark = watermark;
        // Builds 200 events numbered first through first+199, with sequence_num made by the given
        // function so a row can send numbers or strings.
        const auto fullPage = [](qint64 first, const std::function<QJsonValue(qint64)> &sequence) {
            QJsonArray page;
            for (qint64 i = 0; i < 200; ++i)
                page.append(QJsonObject{
                    {QStringLiteral("sequence_num"), sequence(first + i)},
                    {QStringLiteral("event_id"), QString(QStringLiteral("e") + QString::number(first + i))}});
            return page;
        };
        switch (backendKind) {
        case 0:
            // 150 events for the one-page row, 250 for the row that pages twice.
            f.backend.storeSequences(1, fetchedFrom.size() == 1 ? 150 : 250);
            break;
        case 1:
            f.backend.feed = [&](qint64 from) { return fullPage(from - 199, [](qint64 s) { return QJsonValue(s); }); };
            break;
        case 2:
            f.backend.feed = [&](qint64 from) { return fullPage(from + 1, [](qint64 s) { return QJsonValue(s); }); };
            break;
        default:
            f.backend.feed = [&](qint64 from) {
                return fullPage(from + 1, [](qint64 s) { return QJsonValue(QString::number(s)); });
            };
        }
        // Not a full resync: the catch-up starts from the core's watermark.
        f.switchOn();
        // Only the second tick is measured: the switching-on tick fetches from 0 and may move the
        // watermark, so its record is cleared and the watermark restored.
        f.core.appliedPages.clear();
        f.backend.fetchedFrom.clear();
        f.core.watermark = watermark;
        f.tick();

        if (!fetchedFrom.isEmpty())
            QCOMPARE(f.backend.fetchedFrom, fetchedFrom);
        QCOMPARE(f.core.appliedPages.size(), appliedPages);
        QCOMPARE(f.backend.fetchedFrom.size(), appliedPages);
        // Paging alone must never force a watermark in the core.
        QVERIFY(f.core.forcedWatermarks.isEmpty());
    }

    // Repair is expected only when a full resync reaches the end of the server's 120 events with
    // the core's watermark above 120; ordinary catch-ups, a core behind the server, and a resync
    // stopped by the page cap leave it alone.
    void watermarkRepair_data()
    {
        QTest::addColumn<qint64>("coreWatermark");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<bool>("repaired");
        // The server stores events 1..120 and sends at most perPage of them a page (fewer than 200 as when it
        // cuts pages by size); 0: full pages without end.
        QTest::newRow("full resync, core ahead of the server") << qint64(500) << true << 200 << true;
        QTest::newRow("full resync, core behind the server") << qint64(100) << true << 200 << false;
        QTest::newRow("ordinary catch-up, core ahead") << qint64(500) << false << 200 << false;
        QTest::newRow("full resync, short pages, core ahead") << qint64(500) << true << 50 << true;
        QTest::newRow("full resync, short pages, core behind") << qint64(100) << true << 50 << false;
        QTest::newRow("full resync ended by the page cap") << qint64(1'000'000) << true << 0 << false;
    }

    void watermarkRepair()
    {
        QFETCH(qint64, coreWatermark);
        QFETCH(bool, full);
        QFETCH(int, perPage);
        QFETCH(bool, repaired);
        SyncFixture f(*m_certificate);
        f.backend.storeSequences(1, 120);
        // 0 replaces the store with endless full pages, under 200 serves stored events perPage at
        // a time, and 200 keeps the plain store.
        if (perPage == 0) {
            f.backend.feed = [](qint64 from) {
                QJsonArray page;
                for (qint64 sequence = from + 1; sequence <= from + 200; ++sequence)
                    page.append(FakeEventBackend::event(sequence));
                return page;
            };
        } else if (perPage < 200) {
            f.backend.feed = [&f, perPage](qint64 from) {
                const QJsonArray all = f.backend.storedAfter(from);
                QJsonArray page;
                for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), perPage); ++i)
                    page.append(all.at(i));
                return page;
            };
        }
        // For an ordinary catch-up sync is switched on first, so the measured tick is a timer tick
        // rather than the switching-on tick, which fetches from 0.
        if (!full)
            f.switchOn();
        f.core.watermark = coreWatermark;
        // Clears any forcing from the switching-on tick so only the measured tick's repair is
        // seen.
        f.core.forcedWatermarks.clear();
        if (full)
            f.switchOn();
        else
            f.tick();

        // Only rows with watermark 500 expect repair, so the expected line fixes 500 and 120.
        const QString line = QStringLiteral("watermark stale-ahead (500 > server max 120) — reset to 120");
        if (repaired) {
            // Repair forces the watermark to the last stored event, evt-120 at 120.
            QCOMPARE(f.core.forcedWatermarks, (QList<QPair<QString, std::int64_t>>{{QStringLiteral("evt-120"), 120}}));
            QVERIFY(f.diagnostics().contains(line));
            QCOMPARE(f.core.watermark, 120);
        } else {
            QVERIFY(f.core.forcedWatermarks.isEmpty());
            QVERIFY(f.diagnostics().filter(QStringLiteral("watermark stale-ahead")).isEmpty());
            // Without repair the watermark is the larger of its old value and 120: 100 becomes
            // 120, while 500 stays 500.
            QCOMPARE(f.core.watermark, std::max<qint64>(coreWatermark, 120));
        }
    }

    // With every fetch failing, the ticks at 45 and 105 seconds log a stale message and switch
    // sync on again in the core; the ticks between stay quiet, so recovery runs at most once a
    // minute.
    void staleRecoveryAfter45SecondsAtMostOncePerMinute()
    {
        SyncFixture f(*m_certificate);
        f.backend.feedFailing = true;
        f.switchOn();
        QVERIFY(f.diagnostics().last().startsWith(QStringLiteral("catch-up failed: ")));
        QVERIFY(f.debugLines.last().startsWith(QStringLiteral("[SYNC_DBG] _pullRemote failed: ")));

        QList<int> recoveredAt;
        // Clearing the log before each tick ties any stale line to that tick's second.
        for (int second = 5; second <= 110; second += 5) {
            f.log.clear();
            f.tick();
            const QStringList stale = f.diagnostics().filter(QStringLiteral("sync stale "));
            if (!stale.isEmpty()) {
                recoveredAt.append(second);
                QCOMPARE(stale,
                         QStringList{QStringLiteral("sync stale ") + QString::number(second) +
                                     QStringLiteral("s — forcing reconnect + full resync")});
            }
        }
        QCOMPARE(recoveredAt, QList<int>({45, 105}));
        QCOMPARE(f.core.syncEnabledCalls.size(), 3); // switching on, then each recovery
        QVERIFY(f.notifier.isFullResyncPending());

        // A good catch-up ends the staleness and the pending full resync, which starts from 0.
        f.backend.feedFailing = false;
        f.backend.fetchedFrom.clear();
        f.tick();
        // The pending full resync fetches from 0 rather than from the watermark.
        QCOMPARE(f.backend.fetchedFrom, QList<qint64>({0}));
        QVERIFY(!f.notifier.isFullResyncPending());
        for (int i = 0; i < 9; ++i) // 45 seconds
            f.tick();
        // With good catch-ups sync stays fresh, so 45 more seconds bring no further recovery.
        QCOMPARE(f.core.syncEnabledCalls.size(), 3);
    }

    // A held post keeps the first tick running; timer ticks and a second switch-on meanwhile must
    // neither start another tick nor post again.
    void aTickNeverStartsWhileAnotherRuns()
    {
        SyncFixture f(*m_certificate);
        f.core.pendingPayloads = {payload(QStringLiteral("A"))};
        f.backend.holdPosts = true;
        start(f.notifier.setEnabled(true));
        // heldCount reaching 1 shows the post is waiting at the server, so the first tick is in
        // flight.
        QTRY_COMPARE_WITH_TIMEOUT(f.client.server.heldCount(), 1, waitLimit);

        // The timer fires twice and sync is switched on again while the post hangs: nothing goes out twice.
        f.client.clock.advance(10s);
        start(f.notifier.setEnabled(true));
        // A short real wait gives a wrongly started tick time to post before the count is checked.
        QTest::qWait(50);
        QCOMPARE(f.client.server.requestsTo(FakeEventBackend::eventsPath).size(), 1);
        QVERIFY(f.notifier.isTickRunning());

        // The post goes through; the one tick that fell due meanwhile runs after it, as a full resync.
        f.backend.holdPosts = false;
        // A 201 reply to the held request lets the first tick mark A and finish.
        f.client.server.releaseHeld(jsonReply(201, "{}"));
        QTRY_COMPARE_WITH_TIMEOUT(f.finishedTicks.count(), 2, waitLimit);
        QTRY_VERIFY_WITH_TIMEOUT(!f.notifier.isTickRunning(), waitLimit);
        QCOMPARE(f.core.markedEvents, texts({"A"}));
        QCOMPARE(f.client.server.requestsTo(FakeEventBackend::eventsPath).size(), 1);
        // Both ticks fetch from 0: the first as the switching-on tick, the queued one as a full
        // resync.
        QCOMPARE(f.backend.fetchedFrom, QList<qint64>({0, 0}));
    }

    // Switching off stops the timer and tells the core; when the status read then fails, its
    // message becomes the state error and loading is cleared.
    void switchingOffStopsTicksAndAFailedStatusReadIsShown()
    {
        SyncFixture f(*m_certificate);
        f.switchOn();
        f.core.statusFailure = QStringLiteral("core closed");
        auto off = start(f.notifier.setEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(off->done, waitLimit);
        QVERIFY(!f.notifier.isTimerRunning());
        QCOMPARE(f.core.syncEnabledCalls, QList<bool>({true, false}));
        QCOMPARE(f.notifier.state().error, std::optional<QString>(QStringLiteral("core closed")));
        QVERIFY(!f.notifier.state().isLoading);
        QCOMPARE(f.diagnostics().last(), QStringLiteral("sync toggled OFF"));

        const int ticks = f.finishedTicks.count();
        f.client.clock.advance(30s);
        // Thirty seconds of fake time plus a short real wait with no new tickFinished shows the
        // timer no longer drives ticks.
        QTest::qWait(20);
        QCOMPARE(f.finishedTicks.count(), ticks);
    }

    void diagnosticsLogKeepsTheNewest500TimeStampedLines()
    {
        QDateTime now(QDate(2024, 3, 1), QTime(9, 5, 3, 7));
        DiagnosticsLog log([&] { return now; });
        log.log(QStringLiteral("upload ok: e1"));
        QCOMPARE(log.lines().first(), QStringLiteral("09:05:03.007 [app] upload ok: e1"));
        for (int i = 2; i <= 501; ++i)
            log.log(QStringLiteral("line ") + QString::number(i));
        QCOMPARE(log.lines().size(), 500);
        QCOMPARE(log.lines().first(), QStringLiteral("09:05:03.007 [app] line 2"));
        QCOMPARE(log.lines().last(), QStringLiteral("09:05:03.007 [app] line 501"));
    }

private:
    // Created once in initTestCase and lent by reference to each fixture.
    std::unique_ptr<TestCertificate> m_certificate;
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_sync_service.moc"
