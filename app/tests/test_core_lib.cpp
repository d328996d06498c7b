/*
 * Tests the process-wide CoreLib and the generated operation functions against real core libraries
 * found beside the test binary. The tests depend on declaration order: the first runs before
 * anything is initialised, aSecondInitFailsAndKeepsTheFirst initialises the singleton, and the
 * later tests call through it. Persistence across processes is checked by running the
 * bridge_settings_probe program, and every database goes into m_dataDir, a temporary directory.
 */
#include "bridge/core_lib.h"
#include "bridge/generated/api.h"
#include "support/await_task.h"
#include "tandril/wire/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tandril;
using namespace tandril::bridge;

namespace {

// Resolves name inside the test executable's directory, where the probe program and the libraries
// with a wrong hash or no entry points are looked for.
QString besideTest(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Runs bridge_settings_probe to completion and gives what it printed.
QString probe(const QStringList &arguments)
{
    QProcess process;
    process.start(besideTest(QStringLiteral("bridge_settings_probe")), arguments);
    // A probe still running after 30 seconds or exiting non-zero gives text starting with probe
    // failed, which no expected output matches.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        // The comparison that fails shows only the start of this; the log gets all of it (a sanitizer's report).
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        qWarning().noquote() << "bridge_settings_probe" << arguments.join(QLatin1Char(' ')) << "failed:" << errors;
        return QStringLiteral("probe failed: ") + errors;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Eight zero-padded hex digits after 0x, so 255 becomes 0x000000ff; used to build the expected
// hash text in that form.
QString hex(std::uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

// The kind and text of the failure, or "no failure".
template <typename F>
std::pair<QString, QString> failureOf(F &&call)
{
    // StateError is tried before Failure, so it is reported under its own name; a call that
    // returns gives no failure.
    try {
        call();
        return {QStringLiteral("no failure"), QString()};
    } catch (const StateError &e) {
        return {QStringLiteral("StateError"), e.text()};
    } catch (const Failure &e) {
        return {QStringLiteral("Failure"), e.text()};
    }
}

} // namespace

// The tests of the process-wide CoreLib run in declaration order: before it is initialised, then after.
class TestCoreLib : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operationsBeforeInitFailWithAStateError()
    {
        // Holds only while no earlier test has initialised the singleton.
        QVERIFY(!CoreLib::instance().isInitialised());

        const auto sync = failureOf([] { getSetting({.key = QStringLiteral("mw_device_id")}); });
        QCOMPARE(sync.first, QStringLiteral("StateError"));
        QVERIFY2(sync.second.contains(QStringLiteral("has not been initialised")), qPrintable(sync.second));

        // Creating the async call does not fail; the StateError comes when it is awaited.
        auto echo = diagnosticEcho({.message = QStringLiteral("x")});
        const auto async = failureOf([&] { test::awaitTask(echo); });
        QCOMPARE(async.first, QStringLiteral("StateError"));
        QVERIFY2(async.second.contains(QStringLiteral("has not been initialised")), qPrintable(async.second));
    }

    // A missing file gives a Failure naming the path with the loader's own text; a library
    // reporting another interface hash gives a StateError showing both hashes; a library without
    // the entry points gives a Failure naming the missing symbol and the library.
    void initFailsOnAWrongLibrary_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("textParts");
        QTest::newRow("library missing") << QStringLiteral("/nonexistent-tandril-dir/app_core.so") << "Failure"
                                         << QStringList{QStringLiteral("/nonexistent-tandril-dir/app_core.so"),
                                                        QStringLiteral("No such file")};
        QTest::newRow("interface hash differs")
            << besideTest(QStringLiteral("wrong_hash_core.so")) << "StateError"
            << QStringList{QStringLiteral("0x0badf00d"), hex(ops::interfaceHash), QStringLiteral("out of step")};
        QTest::newRow("entry points missing") << besideTest(QStringLiteral("no_entry_points_core.so")) << "Failure"
                                              << QStringList{QStringLiteral("not loaded correctly"),
                                                             QStringLiteral("app_core_interface_hash"),
                                                             QStringLiteral("no_entry_points_core")};
    }
    void initFailsOnAWrongLibrary()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QStringList, textParts);
        // A local CoreLib with its own opener, so a failed init here leaves CoreLib::instance()
        // untouched for the later tests.
        CoreLib lib([path] { return openCoreLibrary(path); });

        const auto failure = failureOf([&] { test::awaitTask(lib.init()); });

        QCOMPARE(failure.first, kind);
        for (const QString &part : textParts)
            QVERIFY2(failure.second.contains(part), qPrintable(failure.second));
        QVERIFY(!lib.isInitialised());
        // After a failed init, api() still refuses with a StateError.
        QCOMPARE(failureOf([&] { lib.api(); }).first, QStringLiteral("StateError"));
    }

    void aSecondInitFailsAndKeepsTheFirst()
    {
        // Initialises the singleton that the remaining tests rely on.
        test::awaitTask(CoreLib::instance().init());
        QVERIFY(CoreLib::instance().isInitialised());
        CoreApi *first = &CoreLib::instance().api();

        const auto second = failureOf([] { test::awaitTask(CoreLib::instance().init()); });

        QCOMPARE(second.first, QStringLiteral("StateError"));
        QVERIFY2(second.second.contains(QStringLiteral("already initialised")), qPrintable(second.second));
        QVERIFY(CoreLib::instance().isInitialised());
        // The second init changed nothing: api() still returns the same object.
        QCOMPARE(&CoreLib::instance().api(), first);
    }

    void settingsTravelThroughTheCore()
    {
        QVERIFY(m_dataDir.isValid());
        const QString database = m_dataDir.filePath(QStringLiteral("mosswick.db"));
        initAppCore({.dbPath = database, .deviceId = QStringLiteral("placeholder")});
        // A second open of the same database is accepted.
        initAppCore({.dbPath = database, .deviceId = QStringLiteral("device-1")});

        setSetting({.key = QStringLiteral("app_theme"), .value = QStringLiteral("light")});
        // An empty value is stored as a value: it reads back as an empty string, while a key never
        // set reads back as nullopt.
        setSetting({.key = QStringLiteral("mw_email"), .value = QString()});

        QCOMPARE(getSetting({.key = QStringLiteral("app_theme")}), std::optional(QStringLiteral("light")));
        QCOMPARE(getSetting({.key = QStringLiteral("mw_email")}), std::optional(QString()));
        QCOMPARE(getSetting({.key = QStringLiteral("first_launch_seen")}), std::optional<QString>());
    }

    void asyncCallsCompleteThroughTheCore_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("kind");
        QTest::newRow("success") << false << "no failure";
        QTest::newRow("the core's error text") << true << "CoreError";
    }
    void asyncCallsCompleteThroughTheCore()
    {
        QFETCH(bool, fail);
        QFETCH(QString, kind);
        // Non-ASCII text checks that the message crosses the core intact; with fail set, the
        // core's error text is that same message.
        const QString message = QStringLiteral("über \u2603 echo");
        QString value;
        QString failureKind = QStringLiteral("no failure");
        QString failureText;
        try {
            value = test::awaitTask(diagnosticEcho({.message = message, .fail = fail}));
        } catch (const wire::CoreError &e) {
            failureKind = QStringLiteral("CoreError");
            failureText = e.text();
        }
        QCOMPARE(failureKind, kind);
        QCOMPARE(fail ? failureText : value, message);
    }

    void aSettingSurvivesARestartOfTheProcess()
    {
        const QString database = m_dataDir.filePath(QStringLiteral("restart.db"));
        QCOMPARE(probe({database, QStringLiteral("set"), QStringLiteral("mw_user_id"), QStringLiteral("user-42")}),
                 QString());
        QCOMPARE(probe({database, QStringLiteral("get"), QStringLiteral("mw_user_id")}), QStringLiteral("user-42"));
        QCOMPARE(probe({database, QStringLiteral("get"), QStringLiteral("mw_email")}), QStringLiteral("<none>"));
    }

private:
    // Holds the test databases; QTemporaryDir removes the directory when the test object is
    // destroyed.
    QTemporaryDir m_dataDir;
};

QTEST_GUILESS_MAIN(TestCoreLib)
#include "test_core_lib.moc"
