// Two installations of the application (each a process with its own data folder and the real core) signed in to
// one account on the real backend: what one device adds, pins, favourites or deletes reaches the other's history
// as ClipboardNotifier shows it, over the core's websocket and, with it switched off, by the sync engine's ticks
// alone. A team's item reaches a teammate of another account.

#include "support/real_server.h"

#include <tandril/failure.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>

using namespace tandril;
using namespace tandril::testing;

namespace {

// One device process (sync_device), driven by its line commands.
class DeviceProcess
{
public:
    DeviceProcess(const RealServer &server, const QString &email, bool registering, bool restOnly)
    {
        QStringList arguments{QStringLiteral("--data"),
                              m_data.path(),
                              QStringLiteral("--host"),
                              server.host(),
                              QStringLiteral("--ca"),
                              server.certificateFile(),
                              QStringLiteral("--email"),
                              email,
                              QStringLiteral("--password"),
                              QStringLiteral("correct horse battery"),
                              registering ? QStringLiteral("--register") : QStringLiteral("--login")};
        if (restOnly)
            arguments.append(QStringLiteral("--rest-only"));
        m_process.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sync_device")));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        const QJsonObject ready = nextAnswer();
        if (!ready.value(QStringLiteral("ready")).toBool())
            throw Failure(QStringLiteral("sync_device did not start: ") + json(ready));
        userId = ready.value(QStringLiteral("user_id")).toString();
    }

    ~DeviceProcess()
    {
        m_process.closeWriteChannel(); // it ends at the end of its input
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill(); // by this test's own child PID
            m_process.waitForFinished(5'000);
        }
    }

    QJsonObject command(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        const QJsonObject reply = nextAnswer();
        if (reply.contains(QStringLiteral("error")))
            throw Failure(line + QStringLiteral(": ") + reply.value(QStringLiteral("error")).toString());
        return reply;
    }

    // The item with this id as ClipboardNotifier shows it after a load, or an empty object.
    QJsonObject item(const QString &id)
    {
        for (const QJsonValue &item : command(QStringLiteral("list")).value(QStringLiteral("items")).toArray()) {
            if (item.toObject().value(QStringLiteral("id")).toString() == id)
                return item.toObject();
        }
        return {};
    }

    QString add(const QString &text)
    {
        return command(QStringLiteral("add ") + text).value(QStringLiteral("id")).toString();
    }

    QString userId;

private:
    static QString json(const QJsonObject &object) { return QString::fromUtf8(QJsonDocument(object).toJson()); }

    QJsonObject nextAnswer()
    {
        QDeadlineTimer deadline(60'000);
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
                !m_process.waitForReadyRead(int(deadline.remainingTime())))
                if (!m_process.canReadLine())
                    throw Failure(QStringLiteral("sync_device gave no answer"));
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QTemporaryDir m_data;
    QProcess m_process;
};

QString newEmail()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@example.org");
}

} // namespace

class TestTwoDevices : public QObject
{
    Q_OBJECT

    std::unique_ptr<RealServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        try {
            m_server = std::make_unique<RealServer>(
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tandril-server")));
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void cleanupTestCase() { m_server.reset(); }

    void devicesOfOneAccountConverge_data()
    {
        QTest::addColumn<bool>("restOnly");
        QTest::addColumn<int>("limitMs");
        // Over the websocket a change arrives within moments; by the ticks alone within two 5-second ticks (one on
        // each side), with room for a loaded machine.
        QTest::newRow("websocket") << false << 5'000;
        QTest::newRow("sync ticks only") << true << 25'000;
    }
    void devicesOfOneAccountConverge()
    {
        QFETCH(bool, restOnly);
        QFETCH(int, limitMs);
        try {
            const QString email = newEmail();
            DeviceProcess a(*m_server, email, true, restOnly);
            DeviceProcess b(*m_server, email, false, restOnly);

            const QString fromA = a.add(QStringLiteral("copied on A"));
            QTRY_COMPARE_WITH_TIMEOUT(
                b.item(fromA).value(QStringLiteral("text")).toString(), QStringLiteral("copied on A"), limitMs);
            const QString fromB = b.add(QStringLiteral("copied on B"));
            QTRY_VERIFY_WITH_TIMEOUT(!a.item(fromB).isEmpty(), limitMs);

            a.command(QStringLiteral("pin ") + fromA + QStringLiteral(" 1"));
            QTRY_VERIFY_WITH_TIMEOUT(b.item(fromA).value(QStringLiteral("pinned")).toBool(), limitMs);
            b.command(QStringLiteral("favorite ") + fromA + QStringLiteral(" 1"));
            QTRY_VERIFY_WITH_TIMEOUT(a.item(fromA).value(QStringLiteral("favorite")).toBool(), limitMs);
            QVERIFY(a.item(fromA).value(QStringLiteral("pinned")).toBool());

            b.command(QStringLiteral("delete ") + fromB);
            QTRY_VERIFY_WITH_TIMEOUT(a.item(fromB).isEmpty(), limitMs);
            QVERIFY(!a.item(fromA).isEmpty());
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void aTeamItemReachesATeammate()
    {
        try {
            DeviceProcess owner(*m_server, newEmail(), true, false);
            DeviceProcess mate(*m_server, newEmail(), true, false);
            const QJsonObject team = owner.command(QStringLiteral("team-create Ops"));
            const QString teamId = team.value(QStringLiteral("id")).toString();
            mate.command(QStringLiteral("team-join ") + team.value(QStringLiteral("code")).toString());
            owner.command(QStringLiteral("share ") + teamId);
            mate.command(QStringLiteral("share ") + teamId);

            // New items go to the selected teams as well as to the owner's own devices.
            const QString shared = owner.add(QStringLiteral("for the team"));
            owner.command(QStringLiteral("share"));
            const QString personal = owner.add(QStringLiteral("mine alone"));
            QTRY_COMPARE_WITH_TIMEOUT(mate.item(shared).value(QStringLiteral("group")).toString(), teamId, 5'000);
            QVERIFY(mate.item(personal).isEmpty());
            // The owner's own device keeps it once, as personal.
            QCOMPARE(owner.item(shared).value(QStringLiteral("group")).toString(), QString());
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestTwoDevices)
#include "test_two_devices.moc"
