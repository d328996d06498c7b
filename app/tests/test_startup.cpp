#include "infrastructure/config/deployment_config.h"
#include "infrastructure/settings/in_memory_settings_store.h"
#include "startup/device_id_from_jwt.h"
#include "startup/init_core.h"

#include "tandril/failure.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tandril;
using namespace Qt::StringLiterals;

using Settings = QHash<QString, QString>;
Q_DECLARE_METATYPE(Settings)

namespace {

const QString tokenNamingDevice = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJkaWQiOiJkZXYtMSJ9.c2ln"); // did "dev-1"
const QString tokenWithNumericDid = QStringLiteral("h.eyJkaWQiOjQyfQ.s");                           // did 42

// Records every write in order; can be told to fail on one key.
class RecordingStore : public InMemorySettingsStore
{
public:
    QStringList writes;
    QString failingKey;

    void set(const QString &key, const QString &value) override
    {
        if (key == failingKey)
            throw Failure(QStringLiteral("disk I/O error"));
        writes.append(key + QLatin1Char('=') + value);
        InMemorySettingsStore::set(key, value);
    }
};

DeploymentConfig sampleConfig()
{
    DeploymentConfig config;
    config.backendHost = QStringLiteral("api.tandril.test");
    config.s3AccessKeyId = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
    config.s3SecretAccessKey = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
    return config;
}

const QStringList storageWrites = {
    QStringLiteral("s3_region=ap-south-1"),
    QStringLiteral("s3_access_key_id=AKIAIOSFODNN7EXAMPLE"),
    QStringLiteral("s3_secret_access_key=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"),
    QStringLiteral("s3_bucket=tandril-data"),
};

struct Run
{
    bool signedIn = false;
    QStringList initDeviceIds;
    QStringList initPaths;
    int idsGenerated = 0;
};

Run runInitCore(RecordingStore &store, DeploymentConfig config = sampleConfig(), bool initFails = false)
{
    Run run;
    run.signedIn = _initCore(CoreStartup{
        .initAppCore =
            [&](const QString &path, const QString &deviceId) {
                run.initPaths.append(path);
                run.initDeviceIds.append(deviceId);
                if (initFails)
                    throw Failure(QStringLiteral("unable to open database file"));
            },
        .settings = store,
        .newDeviceId = [&] { return QStringLiteral("uuid-%1").arg(++run.idsGenerated); },
        .dataDir = QStringLiteral("/data/tandril"),
        .config = std::move(config),
    });
    return run;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceIdIsReadFromTheTokenPayload_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected"); // "<none>" for none
        const QString none = QStringLiteral("<none>");
        QTest::newRow("three parts") << tokenNamingDevice << "dev-1";
        QTest::newRow("two parts, decoded from the second") << "header.eyJkaWQiOiJkZXYtMSJ9"
                                                            << "dev-1";
        QTest::newRow("no dot") << "eyJkaWQiOiJkZXYtMSJ9" << none;
        QTest::newRow("empty token") << "" << none;
        QTest::newRow("length 2 more than a multiple of 4 gets ==") << "h.eyJkaWQiOiJhYmMifQ.s"
                                                                    << "abc";
        QTest::newRow("length 3 more than a multiple of 4 gets =") << "h.eyJkaWQiOiJhYmNkIn0.s"
                                                                   << "abcd";
        QTest::newRow("length 1 more than a multiple of 4 is not base64") << "h.eyJkaWQiOiJhYmMifQx1.s" << none;
        QTest::newRow("url-safe '_' is '/'") << "h.eyJkaWQiOiI_Pz4ifQ.s"
                                             << "?\?>";
        QTest::newRow("url-safe '-' is '+'") << "h.eyJkaWQiOiJ-fn4ifQ.s"
                                             << "~~~";
        QTest::newRow("did is a number") << tokenWithNumericDid << none;
        QTest::newRow("did is null") << "h.eyJkaWQiOm51bGx9.s" << none;
        QTest::newRow("did absent") << "h.eyJzdWIiOiJ1In0.s" << none;
        QTest::newRow("payload is an array") << "h.WyJkZXYtMSJd.s" << none;
        QTest::newRow("payload is not JSON") << "h.bm90IGpzb24.s" << none;
        QTest::newRow("payload is not UTF-8") << "h.eyJkaWQiOiL_In0.s" << none;
        QTest::newRow("payload is not base64") << "h.e*J!.s" << none;
    }
    void deviceIdIsReadFromTheTokenPayload()
    {
        QFETCH(QString, token);
        QFETCH(QString, expected);
        QCOMPARE(_deviceIdFromJwt(token).value_or(QStringLiteral("<none>")), expected);
    }

    void initCoreWritesWhatTheCoreNeeds_data()
    {
        QTest::addColumn<Settings>("stored");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("initDeviceIds");
        QTest::addColumn<QStringList>("writes");
        const QString ws = QStringLiteral("backend_ws_url=wss://api.tandril.test/ws");

        QTest::newRow("first start: one identifier, handed to the second init")
            << Settings{} << u""_s << false << QStringList{u"placeholder"_s, u"uuid-1"_s}
            << QStringList{u"mw_device_id=uuid-1"_s} + storageWrites;
        QTest::newRow("stored identifier reused") << Settings{{u"mw_device_id"_s, u"dev-stored"_s}} << u""_s << false
                                                  << QStringList{u"placeholder"_s, u"dev-stored"_s} << storageWrites;
        QTest::newRow("empty stored identifier replaced")
            << Settings{{u"mw_device_id"_s, u""_s}} << u""_s << false << QStringList{u"placeholder"_s, u"uuid-1"_s}
            << QStringList{u"mw_device_id=uuid-1"_s} + storageWrites;
        QTest::newRow("endpoint configured: written after the bucket")
            << Settings{{u"mw_device_id"_s, u"dev-stored"_s}} << u"http://127.0.0.1:9000"_s << false
            << QStringList{u"placeholder"_s, u"dev-stored"_s}
            << storageWrites + QStringList{u"s3_endpoint=http://127.0.0.1:9000"_s};
        QTest::newRow("empty access token: not signed in")
            << Settings{{u"mw_device_id"_s, u"dev-stored"_s}, {u"mw_access_token"_s, u""_s}} << u""_s << false
            << QStringList{u"placeholder"_s, u"dev-stored"_s} << storageWrites;
        QTest::newRow("signed in: the token's device")
            << Settings{{u"mw_device_id"_s, u"dev-stored"_s}, {u"mw_access_token"_s, tokenNamingDevice}} << u""_s
            << true << QStringList{u"placeholder"_s, u"dev-stored"_s}
            << storageWrites +
                   QStringList{ws, u"access_token="_s + tokenNamingDevice, QStringLiteral("auth_device_id=dev-1")};
        QTest::newRow("signed in: numeric claim falls back to the stored device")
            << Settings{{u"mw_device_id"_s, u"dev-stored"_s}, {u"mw_access_token"_s, tokenWithNumericDid}} << u""_s
            << true << QStringList{u"placeholder"_s, u"dev-stored"_s}
            << storageWrites +
                   QStringList{ws, u"access_token="_s + tokenWithNumericDid, u"auth_device_id=dev-stored"_s};
        QTest::newRow("signed in: opaque token falls back to the stored device")
            << Settings{{u"mw_device_id"_s, u"dev-stored"_s}, {u"mw_access_token"_s, u"opaque"_s}} << u""_s << true
            << QStringList{u"placeholder"_s, u"dev-stored"_s}
            << storageWrites + QStringList{ws, u"access_token=opaque"_s, u"auth_device_id=dev-stored"_s};
        QTest::newRow("signed in: empty claim falls back to the stored device")
            << Settings{{u"mw_device_id"_s, u"dev-stored"_s}, {u"mw_access_token"_s, u"h.eyJkaWQiOiIifQ.s"_s}} << u""_s
            << true << QStringList{u"placeholder"_s, u"dev-stored"_s}
            << storageWrites + QStringList{ws, u"access_token=h.eyJkaWQiOiIifQ.s"_s, u"auth_device_id=dev-stored"_s};
    }
    void initCoreWritesWhatTheCoreNeeds()
    {
        QFETCH(Settings, stored);
        QFETCH(QString, endpoint);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, initDeviceIds);
        QFETCH(QStringList, writes);
        RecordingStore store;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            store.InMemorySettingsStore::set(it.key(), it.value());
        DeploymentConfig config = sampleConfig();
        config.s3Endpoint = endpoint;

        const Run run = runInitCore(store, config);

        QCOMPARE(run.signedIn, signedIn);
        QCOMPARE(run.initDeviceIds, initDeviceIds);
        QCOMPARE(run.initPaths, QStringList(2, QStringLiteral("/data/tandril/mosswick.db")));
        QCOMPARE(store.writes, writes);
    }

    void aSecondStartKeepsTheIdentifier()
    {
        RecordingStore store;
        runInitCore(store);
        const Run second = runInitCore(store);
        QCOMPARE(second.idsGenerated, 0);
        QCOMPARE(store.values().value(QStringLiteral("mw_device_id")), QStringLiteral("uuid-1"));
        QCOMPARE(second.initDeviceIds.last(), QStringLiteral("uuid-1"));
    }

    void failuresStopOnlyWhatTheyMust_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<bool>("initFails");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<QStringList>("writes");
        const QString token = QStringLiteral("access_token=") + tokenNamingDevice;
        const QString ws = QStringLiteral("backend_ws_url=wss://api.tandril.test/ws");
        QTest::newRow("both initAppCore calls fail: ignored")
            << u""_s << true << false << storageWrites + QStringList{ws, token, u"auth_device_id=dev-1"_s};
        QTest::newRow("an object-storage write fails: the rest skipped, start-up goes on")
            << "s3_access_key_id" << false << false
            << QStringList{u"s3_region=ap-south-1"_s, ws, token, u"auth_device_id=dev-1"_s};
        QTest::newRow("writing the websocket address fails: start-up fails")
            << "backend_ws_url" << false << true << storageWrites;
        QTest::newRow("writing the device identity fails: start-up fails")
            << u"auth_device_id"_s << false << true << storageWrites + QStringList{ws, token};
    }
    void failuresStopOnlyWhatTheyMust()
    {
        QFETCH(QString, failingKey);
        QFETCH(bool, initFails);
        QFETCH(bool, raises);
        QFETCH(QStringList, writes);
        RecordingStore store;
        store.InMemorySettingsStore::set(QStringLiteral("mw_device_id"), QStringLiteral("dev-stored"));
        store.InMemorySettingsStore::set(QStringLiteral("mw_access_token"), tokenNamingDevice);
        store.failingKey = failingKey;

        bool raised = false;
        try {
            QVERIFY(runInitCore(store, sampleConfig(), initFails).signedIn);
        } catch (const Failure &e) {
            raised = true;
            QCOMPARE(e.text(), QStringLiteral("disk I/O error"));
        }
        QCOMPARE(raised, raises);
        QCOMPARE(store.writes, writes);
    }

    void aFailingDeviceIdWriteFailsStartUp()
    {
        RecordingStore store;
        store.failingKey = QStringLiteral("mw_device_id");
        QVERIFY_THROWS_EXCEPTION(Failure, runInitCore(store));
        QVERIFY(store.writes.isEmpty());
    }

    void generatedIdentifiersAreLowerCaseVersion4()
    {
        static const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        const QString first = newUuidV4();
        QVERIFY2(v4.match(first).hasMatch(), qPrintable(first));
        QVERIFY(first != newUuidV4());
    }

    void deploymentConfigurationLayers_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("arguments"); // "FILE" stands for the written file
        QTest::addColumn<Settings>("environment");
        QTest::addColumn<QStringList>("expected"); // host, region, bucket, key id, secret, endpoint, data dir
        const QString ini = QStringLiteral("[backend]\nhost=ini.tandril.test\n[s3]\nregion=eu-west-1\n"
                                           "access_key_id=AKIAINI\nsecret_access_key=\"se/cr+et,with comma\"\n"
                                           "[data]\ndir=/var/lib/tandril\n");
        QTest::newRow("defaults without a file")
            << u""_s << QStringList{} << Settings{}
            << QStringList{u""_s, u"ap-south-1"_s, u"tandril-data"_s, u""_s, u""_s, u""_s, u""_s};
        QTest::newRow("tandril.ini beside the executable") << ini << QStringList{} << Settings{}
                                                           << QStringList{u"ini.tandril.test"_s,
                                                                          u"eu-west-1"_s,
                                                                          u"tandril-data"_s,
                                                                          u"AKIAINI"_s,
                                                                          u"se/cr+et,with comma"_s,
                                                                          u""_s,
                                                                          u"/var/lib/tandril"_s};
        QTest::newRow("environment overrides the file")
            << ini << QStringList{}
            << Settings{{u"TANDRIL_BACKEND_HOST"_s, u"env.tandril.test"_s},
                        {u"TANDRIL_S3_BUCKET"_s, u"env-bucket"_s},
                        {u"TANDRIL_S3_ENDPOINT"_s, u"http://127.0.0.1:9000"_s},
                        {u"TANDRIL_DATA_DIR"_s, u"/tmp/second-instance"_s}}
            << QStringList{u"env.tandril.test"_s,
                           u"eu-west-1"_s,
                           u"env-bucket"_s,
                           u"AKIAINI"_s,
                           u"se/cr+et,with comma"_s,
                           u"http://127.0.0.1:9000"_s,
                           u"/tmp/second-instance"_s};
        QTest::newRow("--config names the file") << ini << QStringList{u"--config"_s, u"FILE"_s} << Settings{}
                                                 << QStringList{u"ini.tandril.test"_s,
                                                                u"eu-west-1"_s,
                                                                u"tandril-data"_s,
                                                                u"AKIAINI"_s,
                                                                u"se/cr+et,with comma"_s,
                                                                u""_s,
                                                                u"/var/lib/tandril"_s};
        QTest::newRow("--config=FILE names the file") << ini << QStringList{u"--config=FILE"_s} << Settings{}
                                                      << QStringList{u"ini.tandril.test"_s,
                                                                     u"eu-west-1"_s,
                                                                     u"tandril-data"_s,
                                                                     u"AKIAINI"_s,
                                                                     u"se/cr+et,with comma"_s,
                                                                     u""_s,
                                                                     u"/var/lib/tandril"_s};
    }
    void deploymentConfigurationLayers()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, arguments);
        QFETCH(Settings, environment);
        QFETCH(QStringList, expected);
        QTemporaryDir exeDir;
        QTemporaryDir otherDir;
        // With --config the file lies elsewhere, so that reading it proves the option was followed.
        const bool named = !arguments.isEmpty();
        const QString file =
            (named ? otherDir.path() + QStringLiteral("/custom.ini") : exeDir.path() + QStringLiteral("/tandril.ini"));
        if (!ini.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(ini.toUtf8());
        }
        QStringList args{QStringLiteral("tandril")};
        for (const QString &a : arguments)
            args.append(QString(a).replace(QStringLiteral("FILE"), file));
        QProcessEnvironment env;
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());

        const DeploymentConfig config = loadDeploymentConfig(args, exeDir.path(), env);

        QCOMPARE((QStringList{config.backendHost,
                              config.s3Region,
                              config.s3Bucket,
                              config.s3AccessKeyId,
                              config.s3SecretAccessKey,
                              config.s3Endpoint,
                              config.dataDir}),
                 expected);
    }

    void aNamedConfigurationFileMustExist()
    {
        QTemporaryDir exeDir;
        const QStringList args{
            QStringLiteral("tandril"), QStringLiteral("--config"), exeDir.filePath(QStringLiteral("nope.ini"))};
        QVERIFY_THROWS_EXCEPTION(Failure, loadDeploymentConfig(args, exeDir.path(), QProcessEnvironment()));
        QVERIFY_THROWS_EXCEPTION(
            Failure, loadDeploymentConfig({QStringLiteral("tandril"), QStringLiteral("--config")}, exeDir.path(), {}));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
