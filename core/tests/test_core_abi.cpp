/*
 * Exercises the core's C interface without the application: registering a host, opening a
 * database, settings, the sync flag, malformed call frames, bad arguments for every operation, the
 * asynchronous echo and shutdown. Asynchronous replies reach recordReply, which files them by port
 * under a mutex and wakes waitForReplies. Each test records the total before a call and then waits
 * for it to grow by one. The slots depend on their order: the first runs before any database is
 * opened, and the last shuts the core down.
 */
#include "abi_call.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>

#include <sqlite3.h>

#include <sys/stat.h>

using namespace tandril;
using testing::call;

namespace {

// Replies the core posts to the host, by port.
struct PostedReplies
{
    QMutex mutex;
    QWaitCondition arrived;
    QHash<std::int64_t, QList<QByteArray>> byPort;
    // Counts replies across all ports, so a waiter can wait for a number of replies without
    // knowing their ports.
    int total = 0;
};

PostedReplies &posted()
{
    static PostedReplies replies;
    return replies;
}

// Host callback passed to app_core_init_host. It copies the bytes into a QByteArray and stores
// them under the port, holding the lock because replies can arrive on other threads.
void recordReply(int64_t port, const uint8_t *bytes, int32_t length)
{
    PostedReplies &replies = posted();
    QMutexLocker lock(&replies.mutex);
    replies.byPort[port].append(QByteArray(reinterpret_cast<const char *>(bytes), length));
    ++replies.total;
    // Wakes every waiter, and each one checks the total again against its own target.
    replies.arrived.wakeAll();
}

// Waits until `count` replies in all have arrived (or ten seconds passed) and returns how many did.
int waitForReplies(int count)
{
    PostedReplies &replies = posted();
    QMutexLocker lock(&replies.mutex);
    QDeadlineTimer deadline(10000);
    // The loop handles spurious wakeups and wakeups meant for other counts. With count 0 it
    // returns at once with the current total, which callers use as a baseline.
    while (replies.total < count && !deadline.hasExpired())
        replies.arrived.wait(&replies.mutex, deadline);
    return replies.total;
}

QList<QByteArray> repliesFor(std::int64_t port)
{
    QMutexLocker lock(&posted().mutex);
    return posted().byPort.value(port);
}

std::int64_t nextPort()
{
    // The first port handed out is 1001, and ports are never reused, so replies to different calls
    // are never mixed.
    static std::int64_t port = 1000;
    return ++port;
}

// Starts an asynchronous call with raw argument bytes.
void callAsyncRaw(std::int32_t id, std::int64_t port, QByteArrayView args)
{
    wire::ArgumentBuffer w(testing::coreAllocator());
    // Copies the bytes one at a time, so any bytes, including ones that do not decode, reach the
    // core unchanged.
    for (char c : args)
        w.writeByte(static_cast<std::uint8_t>(c));
    const wire::SealedBuffer sealed = w.seal();
    app_core_call_async(id, port, sealed.ptr, sealed.capacity, sealed.length);
}

QString journalMode(const QString &path)
{
    sqlite3 *db = nullptr;
    // Opens a separate read-only connection. The journal mode is read from that connection, so
    // "wal" here means the core set it in the database file itself.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const QString mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return mode;
}

// An operation id with bytes that decode as that operation's default arguments.
struct IdAndArgs
{
    std::int32_t id;
    QByteArray validArgs;
};

// Every operation of the table with a valid encoding of default arguments.
QList<IdAndArgs> everyOperation()
{
    QList<IdAndArgs> all;
// TANDRIL_CORE_OPERATIONS expands this entry once for each operation in its table, so an added
// operation is covered without editing this test.
#define TANDRIL_TEST_ENTRY(opId, opName, ...) all.append({opId, testing::encodedArgs<ops::opName>({})});
    TANDRIL_CORE_OPERATIONS(TANDRIL_TEST_ENTRY)
#undef TANDRIL_TEST_ENTRY
    return all;
}

} // namespace

class TestCoreAbi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set to a path inside directories that do not exist yet, so init must create them; their mode
    // is checked in initCreatesAnOwnerOnlyDatabaseInWalMode.
    QString m_dbPath;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dbPath = m_dir.filePath(QStringLiteral("data/nested/tandril.db"));
        // The library's interface hash must equal the one this test was built against; otherwise
        // the encoded arguments below could be read wrongly.
        QCOMPARE(app_core_interface_hash(), ops::interfaceHash);
        // The first registration returns 0. The second is refused with a non-zero result, so a
        // host can be registered only once.
        QCOMPARE(app_core_init_host(recordReply, nullptr), 0);
        QVERIFY(app_core_init_host(recordReply, nullptr) != 0);
    }

    // Runs first: nothing has opened a database yet.
    void operationsBeforeInitAnswerAnError()
    {
        QVERIFY_THROWS_EXCEPTION(wire::CoreError, call<ops::getSetting>({QStringLiteral("k")}));
        QVERIFY_THROWS_EXCEPTION(wire::CoreError, call<ops::setSetting>({QStringLiteral("k"), QStringLiteral("v")}));
        // setSyncEnabled has no error text on the wire; the caller still learns that it failed.
        QVERIFY_THROWS_EXCEPTION(wire::UndecodableCoreError, call<ops::setSyncEnabled>({true}));
        // The error text must name initAppCore, which tells the caller which call has to come
        // first.
        try {
            call<ops::getSetting>({QStringLiteral("k")});
        } catch (const wire::CoreError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("initAppCore")), qPrintable(error.text()));
        }
    }

    void initCreatesAnOwnerOnlyDatabaseInWalMode()
    {
        // Starts with a placeholder device id; the next slot opens the same path again with
        // another id.
        call<ops::initAppCore>({m_dbPath, QStringLiteral("placeholder")});
        QVERIFY(QFileInfo(m_dbPath).isFile());
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(m_dbPath).constData(), &info), 0);
        // Masks with 0777 to compare only the permission bits: 0600 for the file and 0700 for the
        // directory that init created.
        QCOMPARE(info.st_mode & 0777, 0600U);
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(m_dbPath).path()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700U);
        QCOMPARE(journalMode(m_dbPath), QStringLiteral("wal"));
    }

    void initIsAcceptedTwiceAndKeepsTheDatabase()
    {
        call<ops::initAppCore>({m_dbPath, QStringLiteral("placeholder")});
        call<ops::setSetting>({QStringLiteral("twice"), QStringLiteral("kept")});
        // A second init on the same path keeps the existing data, even with a different device id.
        call<ops::initAppCore>({m_dbPath, QStringLiteral("6f1c2a9e-real-device")});
        QCOMPARE(call<ops::getSetting>({QStringLiteral("twice")}), QStringLiteral("kept"));

        // Another path is another database.
        call<ops::initAppCore>({m_dir.filePath(QStringLiteral("other.db")), QStringLiteral("d")});
        // other.db lacks the key, so it reads as nullopt; opening m_dbPath again brings back
        // "kept".
        QCOMPARE(call<ops::getSetting>({QStringLiteral("twice")}), std::nullopt);
        call<ops::initAppCore>({m_dbPath, QStringLiteral("d")});
        QCOMPARE(call<ops::getSetting>({QStringLiteral("twice")}), QStringLiteral("kept"));
    }

    void initWithAnUnusablePathIsAnError()
    {
        // Both an empty path and a path under /proc, where no directory can be created, raise
        // CoreError.
        QVERIFY_THROWS_EXCEPTION(wire::CoreError, call<ops::initAppCore>({QString(), QStringLiteral("d")}));
        QVERIFY_THROWS_EXCEPTION(
            wire::CoreError, call<ops::initAppCore>({QStringLiteral("/proc/no/such/place.db"), QStringLiteral("d")}));
        // The database opened before stays in use.
        QCOMPARE(call<ops::getSetting>({QStringLiteral("twice")}), QStringLiteral("kept"));
    }

    void settingsReadBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<std::optional<QString>>("expected");

        // An absent key and an empty value are different results: a key never written reads as
        // nullopt, while one written as empty text reads as an empty string.
        QTest::newRow("never written") << "mw_user_id" << QStringList() << std::optional<QString>();
        QTest::newRow("empty text") << "mw_access_token" << QStringList{QString()} << std::optional<QString>(QString());
        QTest::newRow("last write wins") << "app_theme" << QStringList{QStringLiteral("dark"), QStringLiteral("light")}
                                         << std::optional<QString>(QStringLiteral("light"));
        QTest::newRow("cleared with empty text")
            << "mw_email" << QStringList{QStringLiteral("a@b.c"), QString()} << std::optional<QString>(QString());
        QTest::newRow("unicode and quotes")
            << "team_name_cache" << QStringList{QStringLiteral("{\"t\":\"Équipe ' 🚀\"}")}
            << std::optional<QString>(QStringLiteral("{\"t\":\"Équipe ' 🚀\"}"));
        // The key is stored and read back unchanged, so text that looks like SQL is handled as
        // plain data.
        QTest::newRow("key that looks like SQL") << "x'); DROP TABLE settings;--" << QStringList{QStringLiteral("v")}
                                                 << std::optional<QString>(QStringLiteral("v"));
    }
    void settingsReadBack()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, writes);
        QFETCH(std::optional<QString>, expected);
        // Values are written in order, so the last one is what is read back.
        for (const QString &value : writes)
            call<ops::setSetting>({key, value});
        QCOMPARE(call<ops::getSetting>({key}), expected);
    }

    void setSyncEnabledKeepsTheSetting_data()
    {
        QTest::addColumn<QList<bool>>("calls");
        QTest::addColumn<QString>("expected");
        // setSyncEnabled stores the text "true" or "false" under sync_enabled, and each call
        // overwrites the last.
        QTest::newRow("off") << QList<bool>{false} << "false";
        QTest::newRow("on") << QList<bool>{true} << "true";
        QTest::newRow("off then on") << QList<bool>{false, true} << "true";
        QTest::newRow("on then off") << QList<bool>{true, false} << "false";
        QTest::newRow("on twice") << QList<bool>{true, true} << "true";
    }
    void setSyncEnabledKeepsTheSetting()
    {
        QFETCH(QList<bool>, calls);
        QFETCH(QString, expected);
        for (bool enabled : calls)
            call<ops::setSyncEnabled>({enabled});
        QCOMPARE(call<ops::getSetting>({QStringLiteral("sync_enabled")}), expected);
    }

    void settingsSurviveARestartInANewProcess()
    {
        const QString db = m_dir.filePath(QStringLiteral("restart/tandril.db"));
        // Runs the settings_probe program at the SETTINGS_PROBE path in a new process and returns
        // what it prints. A timeout or non-zero exit returns "<failed: …>" with its error output,
        // so the failure shows in the comparison.
        const auto probe = [&db](const QStringList &args) {
            QProcess process;
            process.start(QStringLiteral(SETTINGS_PROBE), QStringList{db} + args);
            if (!process.waitForFinished(30000) || process.exitCode() != 0)
                return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()));
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        // A successful set prints nothing, so empty output means success.
        QCOMPARE(probe({QStringLiteral("set"), QStringLiteral("mw_device_id"), QStringLiteral("3d0f…")}), QString());
        QCOMPARE(probe({QStringLiteral("set"), QStringLiteral("first_launch_seen"), QString()}), QString());
        QCOMPARE(probe({QStringLiteral("get"), QStringLiteral("mw_device_id")}), QStringLiteral("3d0f…"));
        QCOMPARE(probe({QStringLiteral("get"), QStringLiteral("first_launch_seen")}), QString());
        QCOMPARE(probe({QStringLiteral("get"), QStringLiteral("never_written")}), QStringLiteral("<none>"));
    }

    void abiGuardsItsCallFrame()
    {
        // Lengths that do not fit the buffer, and a missing result slot, are answered or ignored without a crash.
        uint8_t *buffer = app_core_buffer_alloc(4);
        uint8_t *result = nullptr;
        int32_t length = 0;
        app_core_call_sync(ops::getSetting::id, buffer, 4, 9, &result, &length);
        QCOMPARE(QByteArrayView(result, length).first(1), QByteArray::fromHex("01"));
        app_core_result_free(result, length);
        // A null buffer with a length of 3 gets the same error reply.
        app_core_call_sync(ops::getSetting::id, nullptr, 0, 3, &result, &length);
        QCOMPARE(QByteArrayView(result, length).first(1), QByteArray::fromHex("01"));
        app_core_result_free(result, length);
        // With no slot for the result, the call must return without writing one.
        app_core_call_sync(ops::getSetting::id, app_core_buffer_alloc(8), 8, 0, nullptr, nullptr);
        app_core_buffer_free(nullptr, 0);
        app_core_result_free(nullptr, 0);
        // Freeing null pointers must be accepted, and a negative size must give a null buffer.
        QVERIFY(app_core_buffer_alloc(-1) == nullptr);
    }

    // Every id, known or not, with arguments that do not decode: an error reply with a text, never a crash.
    void badArgumentsGetAnErrorReply_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("args");
        for (const IdAndArgs &op : everyOperation()) {
            // Each operation gets its valid arguments plus one extra byte, and a fixed run of
            // bytes. Only when the valid arguments are not empty does it also get them cut short
            // by one byte and an empty buffer. For an operation that takes no arguments, an empty
            // buffer would be valid.
            QTest::addRow("%d trailing byte", op.id) << op.id << QByteArray(op.validArgs + '\x01');
            QTest::addRow("%d garbage", op.id) << op.id << QByteArray::fromHex("ffffffff80c0");
            if (!op.validArgs.isEmpty()) {
                QTest::addRow("%d short", op.id) << op.id << op.validArgs.chopped(1);
                QTest::addRow("%d empty", op.id) << op.id << QByteArray();
            }
        }
        // Ids this test treats as outside the operation table, each sent with no arguments.
        for (int unknown : {0, 11, 24, 38, -1, 1 << 30})
            QTest::addRow("%d unknown id", unknown) << unknown << QByteArray();
    }
    void badArgumentsGetAnErrorReply()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, args);

        // On the synchronous path the reply is byte 1 followed by the encoded error text, which
        // must not be empty.
        const QByteArray reply = testing::callSyncRaw(id, args);
        QVERIFY(reply.startsWith('\x01'));
        const QString text = wire::decodeWhole<QString>(QByteArrayView(reply).sliced(1));
        QVERIFY(!text.isEmpty());

        const std::int64_t port = nextPort();
        // The baseline total, read without waiting.
        const int before = waitForReplies(0);
        callAsyncRaw(id, port, args);
        // Exactly one more reply must arrive in all, and it must arrive on this call's port.
        QCOMPARE(waitForReplies(before + 1), before + 1);
        const QList<QByteArray> asyncReplies = repliesFor(port);
        QCOMPARE(asyncReplies.size(), 1);
        QVERIFY(asyncReplies.first().startsWith('\x01'));
    }

    void asyncEchoRepliesOnce_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fail");
        QTest::newRow("success") << "hello" << false;
        QTest::newRow("success, empty") << "" << false;
        QTest::newRow("failure carries the message") << "it broke" << true;
    }
    void asyncEchoRepliesOnce()
    {
        QFETCH(QString, message);
        QFETCH(bool, fail);

        const std::int64_t port = nextPort();
        const int before = waitForReplies(0);
        // diagnosticEcho replies with its message. When fail is set, it fails and returns the
        // message as the error text instead.
        callAsyncRaw(ops::diagnosticEcho::id, port, testing::encodedArgs<ops::diagnosticEcho>({message, fail}));
        QCOMPARE(waitForReplies(before + 1), before + 1);
        const QList<QByteArray> replies = repliesFor(port);
        QCOMPARE(replies.size(), 1);
        if (fail) {
            try {
                wire::decodeResult<ops::diagnosticEcho>(replies.first());
                QFAIL("the echo should have failed");
            } catch (const wire::CoreError &error) {
                QCOMPARE(error.text(), message);
            }
        } else {
            QCOMPARE(wire::decodeResult<ops::diagnosticEcho>(replies.first()), message);
        }
    }

    void asyncOperationCalledSynchronouslyIsAnError()
    {
        // diagnosticEcho answers only asynchronously, so calling it synchronously raises
        // CoreError.
        QVERIFY_THROWS_EXCEPTION(wire::CoreError, call<ops::diagnosticEcho>({QStringLiteral("x"), false}));
    }

    // Runs last: shuts the core down with calls in flight.
    void shutdownAnswersEveryPendingCall()
    {
        const int before = waitForReplies(0);
        QList<std::int64_t> ports;
        // Fifty echoes are started without waiting, so they are still pending when shutdown
        // begins.
        for (int i = 0; i < 50; ++i) {
            ports.append(nextPort());
            callAsyncRaw(ops::diagnosticEcho::id, ports.last(), testing::encodedArgs<ops::diagnosticEcho>({}));
        }
        app_core_shutdown();
        // Shutdown must answer all 50 calls: the total grows by exactly 50, and each port gets one
        // reply.
        QCOMPARE(waitForReplies(0), before + 50);
        for (std::int64_t port : ports)
            QCOMPARE(repliesFor(port).size(), 1);

        // Without a host an asynchronous call is dropped; the closed core answers like a core never initialised.
        callAsyncRaw(ops::diagnosticEcho::id, nextPort(), testing::encodedArgs<ops::diagnosticEcho>({}));
        // The total is unchanged because the call after shutdown is dropped.
        QCOMPARE(waitForReplies(0), before + 50);
        QVERIFY_THROWS_EXCEPTION(wire::CoreError, call<ops::getSetting>({QStringLiteral("k")}));
        // A second shutdown of an already closed core must also return.
        app_core_shutdown();
    }
};

// Runs without a display. QTest runs the slots in the order they are declared, which this file
// depends on.
QTEST_GUILESS_MAIN(TestCoreAbi)
#include "test_core_abi.moc"
