/*
 * Tests UpdateService at three levels: the static decide(), which turns a running build number and
 * one manifest object into an UpdateInfo; the static shouldPrompt() rule; and the instance methods
 * that read and write the prompt state through a QSettings factory and a clock. check() is also
 * tested: it fetches a manifest over HTTPS from a stub server and reads only the member named by
 * its platform. Each data-driven test is a _data slot that adds columns and rows, paired with a
 * slot of the same name that QFETCHes one row per run. PreferencesFixture gives the services it
 * builds a shared INI file and a time it can move, so a test can step across days and read back
 * what the service stored.
 */
#include "support/stub_https_server.h"
#include "support/task_outcome.h"
#include "support/test_certificate.h"

#include "application/update_service.h"

#include <tandril/failure.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace tandril;
using namespace tandril::testing;

// Registers UpdateUrgency with Qt's meta-type system, which QTest::addColumn<UpdateUrgency> and
// QFETCH need in order to carry it in data rows.
Q_DECLARE_METATYPE(tandril::UpdateUrgency)

namespace {

// How long a step may take on a loaded machine or under the sanitizers before the test gives up on it.
constexpr int waitLimit = 60'000;

// The service requests this path, the stub server answers it, and the check test counts the
// requests made to it.
const QString manifestPath = QStringLiteral("/tandril-updates/manifest.json");

// Returns the top-level object of the parsed text. Text that does not parse, or whose top level is
// not an object, gives an empty QJsonObject.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Preferences in an INI file of a temporary folder, and a local day the test chooses.
struct PreferencesFixture
{
    // Each service reads its preferences through a new QSettings on the fixture's INI file. Its
    // clock lambda captures this, so moving f.now later changes the time the service sees. The
    // fixture must therefore outlive every service it builds.
    UpdateService service()
    {
        return UpdateService(
            {.runningBuild = QStringLiteral("10"),
             .preferences = [this] { return std::make_unique<QSettings>(file(), QSettings::IniFormat); },
             .now = [this] { return now; }});
    }
    QString file() const { return dir.filePath(QStringLiteral("prefs.ini")); }
    // Opens a separate QSettings on the file, so this reads what reached the file rather than the
    // service's own object. A key that is absent gives an invalid QVariant.
    QVariant stored(const QString &key) const { return QSettings(file(), QSettings::IniFormat).value(key); }

    QTemporaryDir dir;
    // The local time the service's clock returns. Tests step it with addDays to reach a new prompt
    // day.
    QDateTime now{QDate(2024, 5, 1), QTime(10, 0)};
};

// A valid optional update whose build a test chooses. Tests then change the urgency or the build
// to make their cases.
UpdateInfo optionalBuild(qint64 build)
{
    return UpdateInfo{.urgency = UpdateUrgency::optional,
                      .version = QStringLiteral("1.2"),
                      .build = build,
                      .downloadUrl = QStringLiteral("https://example.com/t"),
                      .releaseNotes = {}};
}

} // namespace

class TestUpdateService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the running build, a manifest, and the expected urgency and build. For
    // example, running 10 against build 12 with min_build 8 is optional; raising min_build to 11,
    // above 10, makes it forced; running 12 against 12 is none but still reports build 12. Rows
    // with a missing or empty url, a running build of 0, or no published build expect build 0.
    void decide_data()
    {
        QTest::addColumn<qint64>("running");
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<UpdateUrgency>("urgency");
        QTest::addColumn<qint64>("build");
        // Adds a fixed url and version around the given members, so the rows differ only in their
        // build fields.
        const auto withUrl = [](const char *members) {
            return json(
                QByteArray(QByteArray("{\"url\":\"https://dl/t\",\"version\":\"1.2\",") + members + '}').constData());
        };
        QTest::newRow("newer build: optional")
            << qint64(10) << withUrl("\"build\":12,\"min_build\":8") << UpdateUrgency::optional << qint64(12);
        QTest::newRow("below the minimum: forced")
            << qint64(10) << withUrl("\"build\":12,\"min_build\":11") << UpdateUrgency::forced << qint64(12);
        QTest::newRow("up to date") << qint64(12) << withUrl("\"build\":12") << UpdateUrgency::none << qint64(12);
        // A real-valued build of 12.9 is accepted and becomes 12: it is truncated, not rounded up
        // to 13.
        QTest::newRow("real build truncated")
            << qint64(10) << withUrl("\"build\":12.9") << UpdateUrgency::optional << qint64(12);
        QTest::newRow("url missing") << qint64(10) << json("{\"build\":12,\"min_build\":11}") << UpdateUrgency::none
                                     << qint64(0);
        QTest::newRow("url empty") << qint64(10) << json("{\"build\":12,\"min_build\":11,\"url\":\"\"}")
                                   << UpdateUrgency::none << qint64(0);
        QTest::newRow("running build unknown")
            << qint64(0) << withUrl("\"build\":12,\"min_build\":11") << UpdateUrgency::none << qint64(0);
        QTest::newRow("no build published")
            << qint64(10) << withUrl("\"min_build\":11") << UpdateUrgency::none << qint64(0);
    }

    void decide()
    {
        QFETCH(qint64, running);
        QFETCH(QJsonObject, manifest);
        QFETCH(UpdateUrgency, urgency);
        QFETCH(qint64, build);
        const UpdateInfo info = UpdateService::decide(running, manifest);
        QCOMPARE(info.urgency, urgency);
        QCOMPARE(info.build, build);
        // A build of 0 marks the "no update" rows, and these must equal noUpdate() in every field,
        // not only in urgency and build.
        if (build == 0)
            QCOMPARE(info, UpdateInfo::noUpdate());
    }

    // A member of the wrong JSON type, such as a string build or an array url, throws Failure,
    // whereas a missing member yields noUpdate. parseBuildNumber rejects trailing characters:
    // "10a" gives 0, not 10.
    void aMemberOfTheWrongTypeIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 UpdateService::decide(10, json("{\"build\":\"12\",\"url\":\"https://dl/t\"}")));
        QVERIFY_THROWS_EXCEPTION(Failure, UpdateService::decide(10, json("{\"build\":12,\"url\":[\"x\"]}")));
        QCOMPARE(UpdateService::parseBuildNumber(QStringLiteral("10")), 10);
        QCOMPARE(UpdateService::parseBuildNumber(QStringLiteral("10a")), 0);
    }

    // Every row tests build 12 against the same today string. An optional update prompts unless it
    // was already offered on that day or build 12 itself was declined; a declined build 11 does
    // not hide build 12. A forced update prompts even when declined and already offered today, and
    // none never prompts.
    void shouldPrompt_data()
    {
        QTest::addColumn<UpdateUrgency>("urgency");
        QTest::addColumn<qint64>("declined");
        QTest::addColumn<QString>("lastDay");
        QTest::addColumn<bool>("prompt");
        QTest::newRow("optional, never offered") << UpdateUrgency::optional << qint64(0) << QString() << true;
        QTest::newRow("optional, offered today")
            << UpdateUrgency::optional << qint64(0) << QStringLiteral("2024-05-01") << false;
        QTest::newRow("optional, offered yesterday")
            << UpdateUrgency::optional << qint64(0) << QStringLiteral("2024-04-30") << true;
        QTest::newRow("optional, this build declined") << UpdateUrgency::optional << qint64(12) << QString() << false;
        QTest::newRow("optional, an older build declined")
            << UpdateUrgency::optional << qint64(11) << QString() << true;
        QTest::newRow("forced, declined and offered today")
            << UpdateUrgency::forced << qint64(12) << QStringLiteral("2024-05-01") << true;
        QTest::newRow("none") << UpdateUrgency::none << qint64(0) << QString() << false;
    }

    void shouldPrompt()
    {
        QFETCH(UpdateUrgency, urgency);
        QFETCH(qint64, declined);
        QFETCH(QString, lastDay);
        QFETCH(bool, prompt);
        UpdateInfo info = optionalBuild(12);
        info.urgency = urgency;
        // An empty lastDay cell means the update was never offered, so it is passed as nullopt
        // rather than as an empty day.
        const std::optional<QString> day = lastDay.isEmpty() ? std::nullopt : std::optional<QString>(lastDay);
        QCOMPARE(UpdateService::shouldPrompt(declined, info, day, QStringLiteral("2024-05-01")), prompt);
    }

    // Walks the stored state through a sequence. The first prompt records today, a second prompt
    // on the same day is refused, and the next day prompts again. Dismissing stores build 12,
    // which then stays hidden on later days while build 13 is still offered. A forced update
    // prompts on every call.
    void anOptionalUpdateIsOfferedOnceADayAndNeverAfterLater()
    {
        PreferencesFixture f;
        UpdateService service = f.service();
        QVERIFY(service._shouldPrompt(optionalBuild(12)));
        QCOMPARE(f.stored(QStringLiteral("update_last_prompt_day")).toString(), QStringLiteral("2024-05-01"));
        QVERIFY(!service._shouldPrompt(optionalBuild(12))); // closed without a choice: not again today
        f.now = f.now.addDays(1);
        QVERIFY(service._shouldPrompt(optionalBuild(12)));

        // The day is advanced after dismissing, so the refusal of build 12 that follows can only
        // come from the stored dismissed build, not from the last-prompt day.
        service._dismiss(optionalBuild(12));
        QCOMPARE(f.stored(QStringLiteral("update_dismissed_build")).toLongLong(), 12);
        f.now = f.now.addDays(1);
        QVERIFY(!service._shouldPrompt(optionalBuild(12)));
        QVERIFY(service._shouldPrompt(optionalBuild(13)));

        UpdateInfo forced = optionalBuild(12);
        forced.urgency = UpdateUrgency::forced;
        QVERIFY(service._shouldPrompt(forced));
        QVERIFY(service._shouldPrompt(forced));
    }

    // Failing to read preferences does not suppress a prompt. This holds both when the factory
    // gives no QSettings and when the dismissed build is not a number. A none update neither
    // prompts nor records a prompt day.
    void preferencesThatCannotBeReadPromptAnyway()
    {
        // The factory returns an empty pointer, so the service has no settings object to read.
        UpdateService service({.preferences = [] { return std::unique_ptr<QSettings>(); }});
        QVERIFY(service._shouldPrompt(optionalBuild(12)));

        PreferencesFixture f;
        // The temporary QSettings is destroyed at the end of this statement and writes the
        // non-numeric value to the file before the service reads it.
        QSettings(f.file(), QSettings::IniFormat)
            .setValue(QStringLiteral("update_dismissed_build"), QStringLiteral("x"));
        QVERIFY(f.service()._shouldPrompt(optionalBuild(12)));

        UpdateService none = f.service();
        QVERIFY(!none._shouldPrompt(UpdateInfo::noUpdate()));
        // Declining to prompt for a none update must not record an offer, so no day may be stored.
        QVERIFY(!f.stored(QStringLiteral("update_last_prompt_day")).isValid());
    }

    // The manifest is an object keyed by platform, and the service is built for "linux". Both
    // members present gives forced, since linux's min_build 11 is above the running 10. A
    // windows-only body, a linux member that is not an object, a string build, a 404 status and a
    // non-numeric running build all give none. A type error that makes decide() throw therefore
    // reaches check()'s caller as none.
    void checkReadsTheRunningPlatformsMember_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("runningBuild");
        QTest::addColumn<UpdateUrgency>("urgency");
        const QByteArray both =
            "{\"windows\":{\"build\":99,\"url\":\"https://dl/"
            "w\"},\"linux\":{\"build\":12,\"min_build\":11,\"url\":\"https://dl/l\",\"notes\":\"n\"}}";
        QTest::newRow("this platform's member") << 200 << both << QStringLiteral("10") << UpdateUrgency::forced;
        QTest::newRow("another platform only")
            << 200 << QByteArray("{\"windows\":{\"build\":99,\"url\":\"https://dl/w\"}}") << QStringLiteral("10")
            << UpdateUrgency::none;
        QTest::newRow("member not an object")
            << 200 << QByteArray("{\"linux\":\"12\"}") << QStringLiteral("10") << UpdateUrgency::none;
        QTest::newRow("member of the wrong type")
            << 200 << QByteArray("{\"linux\":{\"build\":\"12\",\"url\":\"https://dl/l\"}}") << QStringLiteral("10")
            << UpdateUrgency::none;
        QTest::newRow("not found") << 404 << both << QStringLiteral("10") << UpdateUrgency::none;
        QTest::newRow("running build not a number") << 200 << both << QStringLiteral("dev") << UpdateUrgency::none;
    }

    void checkReadsTheRunningPlatformsMember()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, runningBuild);
        QFETCH(UpdateUrgency, urgency);
        TestCertificate certificate;
        // The stub serves HTTPS with the test certificate, and its clock is the real current time.
        StubHttpsServer server(certificate, [] { return QDateTime::currentDateTime(); });
        // Scripts a single reply, with this row's status and body, for the manifest path.
        server.script(manifestPath, {jsonReply(status, body)});
        // The manifest URL points at the stub's host, and extraCaFile adds the test certificate so
        // that its TLS connection can be accepted.
        UpdateService service({.manifestUrl = QStringLiteral("https://") + server.host() + manifestPath,
                               .extraCaFile = certificate.certificateFile(),
                               .runningBuild = runningBuild,
                               .platform = QStringLiteral("linux")});
        // start() runs the task and fills the outcome; QTRY_VERIFY_WITH_TIMEOUT keeps the event
        // loop turning until done is set or waitLimit ms have passed.
        const auto outcome = start(service.check());
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, waitLimit);
        QCOMPARE(outcome->value->urgency, urgency);
        // Exactly one request in every row, including 404 and unusable bodies, so check does not
        // retry within one call.
        QCOMPARE(server.requestsTo(manifestPath).size(), 1);
        if (urgency == UpdateUrgency::forced) {
            // The linux member has no version, so the version stays empty. Its notes member fills
            // releaseNotes and its url fills downloadUrl.
            QCOMPARE(*outcome->value,
                     (UpdateInfo{.urgency = urgency,
                                 .version = QString(),
                                 .build = 12,
                                 .downloadUrl = QStringLiteral("https://dl/l"),
                                 .releaseNotes = QStringLiteral("n")}));
        }
    }

    // A manifest URL with the plain http scheme must complete with noUpdate, with no TLS stub set
    // up to answer it.
    void aManifestAddressThatIsNotHttpsIsNotFetched()
    {
        UpdateService service(
            {.manifestUrl = QStringLiteral("http://127.0.0.1:1/manifest.json"), .runningBuild = QStringLiteral("10")});
        const auto outcome = start(service.check());
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, waitLimit);
        QCOMPARE(*outcome->value, UpdateInfo::noUpdate());
    }
};

// Runs the test class under a QCoreApplication with no GUI. The .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "test_update_service.moc"
