/*
 * Exercises CoreApi over RecordingCore, which logs each dispatch with its function id, argument
 * bytes and reply port, hands out queued result bytes, and counts result buffers lent and released
 * and argument buffers still alive. Synchronous calls are checked for how result bytes become a
 * value or a typed exception and for the byte order of their arguments. Asynchronous calls are
 * checked with replies posted through postReplyFromCore from another thread, which complete the
 * task on the test's thread. initTestCase installs the reply receiver before any test runs.
 */
#include "bridge/core_api.h"
#include "infrastructure/bridge/clipboard_bridge.h"
#include "infrastructure/bridge/sync_bridge.h"
#include "support/await_task.h"
#include "support/recording_core.h"
#include "tandril/wire/result.h"

#include <QTest>
#include <QThread>

#include <thread>

using namespace tandril;
using namespace tandril::bridge;
using tandril::test::RecordingCore;

using Invoke = std::function<void(CoreApi &)>;
// Registers the callable type so a data column can carry Invoke values into the test function.
Q_DECLARE_METATYPE(Invoke)

namespace {

// Copies the encoded bytes into a QByteArray the test owns and hands the sealed buffer back to the
// heap allocator; the copy takes only length bytes, while the release is given the buffer's
// capacity.
QByteArray successBytes(const auto &value)
{
    const wire::SealedBuffer sealed = wire::encodeSuccess(value);
    QByteArray bytes(reinterpret_cast<const char *>(sealed.ptr), sealed.length);
    wire::heapAllocator().release(sealed.ptr, sealed.capacity);
    return bytes;
}

// The same copy-and-release as successBytes, for an encoded failure with the given outcome.
QByteArray failureBytes(wire::Outcome outcome, const QString &text)
{
    const wire::SealedBuffer sealed = wire::encodeFailure(outcome, text);
    QByteArray bytes(reinterpret_cast<const char *>(sealed.ptr), sealed.length);
    wire::heapAllocator().release(sealed.ptr, sealed.capacity);
    return bytes;
}

// The kind and text of the failure a call raised, or "value" and the value's text.
template <typename F>
std::pair<QString, QString> outcomeOf(F &&call)
{
    // An exception is reported by the first handler it matches, so the three wire kinds come
    // before Failure; exceptions of any other type propagate out of the helper.
    try {
        return {QStringLiteral("value"), call()};
    } catch (const wire::CoreError &e) {
        return {QStringLiteral("CoreError"), e.text()};
    } catch (const wire::PanicError &e) {
        return {QStringLiteral("PanicError"), e.text()};
    } catch (const wire::DecodeError &e) {
        return {QStringLiteral("DecodeError"), e.text()};
    } catch (const Failure &e) {
        return {QStringLiteral("Failure"), e.text()};
    }
}

// Only the id varies, so two records built here differ in nothing else.
records::ClipboardItemDto sampleRecord(const QString &id)
{
    return records::ClipboardItemDto{.id = id,
                                     .contentType = QStringLiteral("TEXT"),
                                     .contentHash = QStringLiteral("h"),
                                     .payloadSizeBytes = 5,
                                     .retentionClass = QStringLiteral("standard"),
                                     .isPinned = true,
                                     .isFavorite = false,
                                     .originDeviceId = QStringLiteral("dev-a"),
                                     .sourceApp = std::nullopt,
                                     .createdAt = QStringLiteral("2024-05-01T10:00:00.123+02:00"),
                                     .previewText = QStringLiteral("hello"),
                                     .groupId = QString()};
}

// Awaits a call and notes the thread it resumed on.
QCoro::Task<QString> echoNotingThread(CoreApi &api, QThread **resumedOn)
{
    // The arguments are a named local: g++ 12 destroys a braced temporary inside an awaited call twice.
    ops::diagnosticEcho::Args args{.message = QStringLiteral("hi"), .fail = false};
    // If the awaited call throws, the next line never runs and resumedOn stays null; otherwise it
    // records the thread the coroutine resumed on.
    QString value = co_await api.diagnosticEcho(std::move(args));
    *resumedOn = QThread::currentThread();
    co_return value;
}

} // namespace

class TestCoreApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test, so replies posted to a call's port have a receiver.
    void initTestCase() { installReplyReceiver(); }

    void aSyncResultIsDecodedAndAlwaysReleased_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("present text") << QByteArray::fromHex("000103000000616263") << "value"
                                      << "abc";
        QTest::newRow("absent value") << QByteArray::fromHex("0000") << "value"
                                      << "<none>";
        QTest::newRow("core error raised as its own text")
            << failureBytes(wire::Outcome::Error, QStringLiteral("no such table: settings")) << "CoreError"
            << "no such table: settings";
        QTest::newRow("panic") << failureBytes(wire::Outcome::Panic, QStringLiteral("worker died")) << "PanicError"
                               << "worker died";
        QTest::newRow("unknown outcome code") << QByteArray::fromHex("07") << "DecodeError"
                                              << "Unsupported message (action=7)";
        QTest::newRow("count past the end") << QByteArray::fromHex("00010500000061") << "DecodeError"
                                            << "";
        QTest::newRow("malformed utf-8") << QByteArray::fromHex("000101000000ff") << "DecodeError"
                                         << "";
        QTest::newRow("a genuine replacement character")
            << QByteArray::fromHex("000103000000efbfbd") << "value" << QString(QChar::ReplacementCharacter);
        QTest::newRow("empty result") << QByteArray() << "DecodeError"
                                      << "";
    }
    void aSyncResultIsDecodedAndAlwaysReleased()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        RecordingCore core;
        core.results = {result};
        CoreApi api(core);

        const auto outcome =
            outcomeOf([&] { return api.getSetting({.key = QStringLiteral("k")}).value_or(QStringLiteral("<none>")); });

        QCOMPARE(outcome.first, kind);
        if (!text.isEmpty()) // the codec's own wording of a malformed value is not pinned here
            QCOMPARE(outcome.second, text);
        // One result buffer is lent and released exactly once, and no argument buffer is left
        // alive, on every row including those whose decoding throws.
        QCOMPARE(core.resultsLent, 1);
        QCOMPARE(core.resultsReleased, 1);
        QCOMPARE(RecordingCore::liveArgumentBuffers(), 0);
    }

    // Each row calls one operation, directly or through ClipboardBridge or SyncBridge, and gives
    // the expected function id and exact argument bytes; result is queued as the reply so the call
    // has bytes to decode.
    void argumentsAreWrittenInWireOrder_data()
    {
        QTest::addColumn<Invoke>("invoke");
        QTest::addColumn<int>("functionId");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QByteArray>("result");
        const QByteArray emptyList = QByteArray::fromHex("0000000000");
        const QByteArray nothing = QByteArray::fromHex("00");
        QTest::newRow("history: limit 1000, offset 0")
            << Invoke([](CoreApi &api) { ClipboardBridge([&]() -> CoreApi & { return api; }).getHistory(); }) << 10
            << QByteArray::fromHex("e803000000000000"
                                   "0000000000000000")
            << emptyList;
        QTest::newRow("history by groups: ids, then limit 1000, offset 0") << Invoke([](CoreApi &api) {
            ClipboardBridge([&]() -> CoreApi & {
                return api;
            }).getByGroups({QStringLiteral("t1"), QStringLiteral("t2")});
        }) << 13
                                                                           << QByteArray::fromHex("02000000"
                                                                                                  "020000007431"
                                                                                                  "020000007432"
                                                                                                  "e803000000000000"
                                                                                                  "0000000000000000")
                                                                           << emptyList;
        QTest::newRow("watermark: event id, then sequence") << Invoke([](CoreApi &api) {
            SyncBridge([&]() -> CoreApi & { return api; }).forceSetWatermark(QStringLiteral("e"), -1);
        }) << 9 << QByteArray::fromHex("0100000065ffffffffffffffff")
                                                            << nothing;
        QTest::newRow("favourite: item, device, flag") << Invoke([](CoreApi &api) {
            api.setClipboardItemFavorite(
                {.itemId = QStringLiteral("i"), .deviceId = QStringLiteral("d"), .favorite = true});
        }) << 30 << QByteArray::fromHex("0100000069010000006401")
                                                       << nothing;
        // An operation with no arguments sends an empty argument buffer.
        QTest::newRow("no arguments") << Invoke([](CoreApi &api) { api.wipeLocalHistory(); }) << 37 << QByteArray()
                                      << nothing;
    }
    void argumentsAreWrittenInWireOrder()
    {
        QFETCH(Invoke, invoke);
        QFETCH(int, functionId);
        QFETCH(QByteArray, arguments);
        QFETCH(QByteArray, result);
        RecordingCore core;
        core.results = {result};
        CoreApi api(core);

        invoke(api);

        QCOMPARE(core.calls.size(), 1);
        QCOMPARE(core.calls[0].functionId, functionId);
        // Compared as hex so a mismatch prints readable bytes.
        QCOMPARE(core.calls[0].arguments.toHex(), arguments.toHex());
    }

    // When dispatch itself fails, the synchronous call raises PanicError whose text names the
    // operation and the cause, and the asynchronous task fails the same way when awaited. Neither
    // leaves an argument buffer alive, and no result is ever lent.
    void aFailedDispatchIsAPanicAndFreesTheArguments()
    {
        RecordingCore core;
        core.failDispatch = true;
        CoreApi api(core);

        const auto sync = outcomeOf([&] { return api.getSetting({.key = QStringLiteral("k")}).value_or(QString()); });
        QCOMPARE(sync.first, QStringLiteral("PanicError"));
        QVERIFY2(sync.second.contains(QStringLiteral("getSetting")), qPrintable(sync.second));
        QVERIFY2(sync.second.contains(QStringLiteral("dispatch entry point unavailable")), qPrintable(sync.second));

        // Creating the task does not throw; the failure is seen only when it is awaited inside
        // outcomeOf.
        auto task = api.diagnosticEcho({.message = QStringLiteral("x")});
        const auto async = outcomeOf([&] { return tandril::test::awaitTask(task); });
        QCOMPARE(async.first, QStringLiteral("PanicError"));
        QCOMPARE(RecordingCore::liveArgumentBuffers(), 0);
        QCOMPARE(core.resultsLent, 0);
    }

    // isByteArray false makes the post pass a null pointer with length 3, which the call must
    // reject as not being a byte array.
    void anAsyncReplyCompletesTheCallOnTheUiThread_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("isByteArray");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("success") << successBytes(QStringLiteral("echo: hi")) << true << "value"
                                 << "echo: hi";
        QTest::newRow("core error") << failureBytes(wire::Outcome::Error, QStringLiteral("echo refused")) << true
                                    << "CoreError"
                                    << "echo refused";
        QTest::newRow("not a byte array") << QByteArray() << false << "DecodeError"
                                          << "The core's reply to diagnosticEcho is not a byte array";
    }
    void anAsyncReplyCompletesTheCallOnTheUiThread()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, isByteArray);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        RecordingCore core;
        CoreApi api(core);
        QThread *resumedOn = nullptr;

        auto task = echoNotingThread(api, &resumedOn);
        // Creating the task has already dispatched the call, so the coroutine runs up to its await
        // before returning.
        QCOMPARE(core.calls.size(), 1);
        QCOMPARE(core.calls[0].functionId, 4);
        QCOMPARE(core.calls[0].arguments.toHex(),
                 QByteArray("020000006869"
                            "00"));

        // The port recorded with the dispatch is what ties a posted reply to this pending call.
        const std::int64_t port = core.calls[0].port;
        // The core posts from its own thread; the bytes are borrowed only for the duration of the post.
        std::thread coreThread([&] {
            QByteArray borrowed = reply;
            postReplyFromCore(port,
                              isByteArray ? reinterpret_cast<const std::uint8_t *>(borrowed.constData()) : nullptr,
                              isByteArray ? std::int32_t(borrowed.size()) : 3);
            // Overwriting the bytes once the post has returned means the reply must have been
            // copied during the post; a later read through the pointer would find only fill bytes.
            borrowed.fill('\xee');
        });
        coreThread.join();
        // The reply is already posted, yet the task is not ready: completion waits until the
        // test's thread processes the posted reply.
        QVERIFY(!task.isReady());

        const auto outcome = outcomeOf([&] { return tandril::test::awaitTask(task); });
        QCOMPARE(outcome.first, kind);
        QCOMPARE(outcome.second, text);
        // resumedOn is set only on success, so the thread is checked only then.
        if (kind == QStringLiteral("value"))
            QCOMPARE(resumedOn, QThread::currentThread());
    }

    // The first reply to a port completes the task; a second reply to the same port and one to a
    // port with no pending call must not change that result. processEvents at the end delivers
    // anything still queued, so any effect of the extra posts shows up inside this test.
    void aReplyPortTakesOneReply()
    {
        RecordingCore core;
        CoreApi api(core);
        auto task = api.diagnosticEcho({.message = QStringLiteral("a")});
        const std::int64_t port = core.calls[0].port;

        const QByteArray first = successBytes(QStringLiteral("first"));
        const QByteArray second = successBytes(QStringLiteral("second"));
        postReplyFromCore(port, reinterpret_cast<const std::uint8_t *>(first.constData()), std::int32_t(first.size()));
        postReplyFromCore(
            port, reinterpret_cast<const std::uint8_t *>(second.constData()), std::int32_t(second.size()));
        postReplyFromCore(
            port + 1000, reinterpret_cast<const std::uint8_t *>(second.constData()), std::int32_t(second.size()));

        QCOMPARE(tandril::test::awaitTask(task), QStringLiteral("first"));
        QCoreApplication::processEvents();
    }

    // Both calls decode the same bytes; items keep the core's order and fields, and equality is
    // identity: an item equals itself but not the matching item from the other call, so the two
    // lists differ.
    void historyItemsAreNewObjectsEqualOnlyToThemselves()
    {
        RecordingCore core;
        const auto history = successBytes(
            QList<records::ClipboardItemDto>{sampleRecord(QStringLiteral("b")), sampleRecord(QStringLiteral("a"))});
        core.results = {history, history};
        CoreApi api(core);
        ClipboardBridge bridge([&]() -> CoreApi & { return api; });

        const QList<ClipboardItemPtr> first = bridge.getHistory();
        const QList<ClipboardItemPtr> second = bridge.getHistory();

        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0]->id, QStringLiteral("b"));
        QCOMPARE(first[1]->id, QStringLiteral("a"));
        QCOMPARE(first[0]->createdAt, QStringLiteral("2024-05-01T10:00:00.123+02:00"));
        QVERIFY(first[0]->isPinned);
        QVERIFY(*first[0] == *first[0]);
        QVERIFY(!(*first[0] == *second[0]));
        QVERIFY(first != second);
    }

    // The result compares equal to a SyncStatus built with only isEnabled, whatever the other
    // fields of the record hold, the largest possible queue depth included.
    void syncStatusKeepsOnlyWhetherSyncIsOn()
    {
        RecordingCore core;
        core.results = {successBytes(records::SyncStatusDto{.state = QStringLiteral("idle"),
                                                            .errorMessage = QStringLiteral("x"),
                                                            .isEnabled = true,
                                                            .outboundQueueDepth = ~std::uint64_t(0),
                                                            .lastEventId = std::nullopt,
                                                            .lastSequence = 7})};
        CoreApi api(core);
        QCOMPARE(SyncBridge([&]() -> CoreApi & { return api; }).getStatus(), SyncStatus{.isEnabled = true});
    }
};

QTEST_GUILESS_MAIN(TestCoreApi)
#include "test_core_api.moc"
