// Two devices and two accounts syncing through the real server: every program is the real one, each device runs
// on its own X display (so each has its own clipboard) with its own folders, and the devices are driven only
// through real X input and real clipboards.

#include "support/backend.h"
#include "support/device.h"
#include "support/latency_report.h"
#include "support/shell_navigation.h"
#include "support/x_display.h"

#include "tandril/failure.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tandril::e2e;
using tandril::Failure;

namespace {

constexpr int arrivalLimitMs = 30'000;
// After a server crash a device finds the server again through its reconnect back-off and the 5-second sync tick.
constexpr int recoveryLimitMs = 90'000;

QString unique(const char *what)
{
    return QString::fromLatin1(what) + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int rowsWithPreview(const Device &device, const QString &text)
{
    return int(std::ranges::count_if(device.history().items(),
                                     [&text](const HistoryRow &row) { return row.previewText == text; }));
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A small picture with a gradient, so that any change to its pixels on the way shows.
QByteArray testPicture()
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 7, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Narrows the device's history to the item and acts on it until the action shows in its database. The list
// reloads once a second, so the item may not be listed at the first try; a try without it clicks on empty list.
bool actOnItemUntil(Device &device, const QString &text, ItemAction action, const std::function<bool()> &done)
{
    searchHistory(device, text);
    return QTest::qWaitFor(
        [&] {
            actOnFirstItem(device, action);
            return QTest::qWaitFor(done, 3'000);
        },
        20'000);
}

int copiesToMeasure()
{
    bool ok = false;
    const int copies = qEnvironmentVariableIntValue("TANDRIL_E2E_COPIES", &ok);
    return ok && copies > 0 ? copies : 10;
}

} // namespace

class TwoDevices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void aNewUserSignsUpOnTheFirstDevice();
    void theSameUserSignsInOnTheSecondDevice();
    void copiedTextReachesTheOtherDevice();
    void copiedTextLandsOnTheOtherDevicesClipboard();
    void copiesReachTheOtherDeviceQuickly();
    void anImageAndAFileTravelThroughObjectStorage();
    void aPinAndADeleteReachTheOtherDevice();
    void aServerCrashLosesNothing();
    void copiesMadeWithSyncOffStayOnTheDevice();
    void aTeamItemCrossesAccounts();

private:
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Copies text on one device and waits until the other holds it; gives the time it took in ms, or -1.
    qint64 copyAcross(const QString &text) { return copyAcross(*m_device1, *m_device2, text); }
    static qint64 copyAcross(Device &from, Device &to, const QString &text);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<XDisplay> m_display1;
    std::unique_ptr<XDisplay> m_display2;
    std::unique_ptr<Device> m_device1;
    std::unique_ptr<Device> m_device2;
    const QString m_password = QStringLiteral("correct horse battery staple");
    QString m_emailA;
    QList<qint64> m_latenciesMs;
    bool m_failed = false;
};

void TwoDevices::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("tandril-e2e-XXXXXX")));
    QVERIFY(m_dir->isValid());
    const QString bin = QCoreApplication::applicationDirPath();
    try {
        QDir().mkpath(path(QStringLiteral("server")));
        m_backend = std::make_unique<Backend>(QDir(bin).filePath(QStringLiteral("tandril-server")),
                                              path(QStringLiteral("server")),
                                              path(QStringLiteral("server.log")));
        m_backend->start();
        m_display1 = std::make_unique<XDisplay>(path(QStringLiteral("display1.log")));
        m_display2 = std::make_unique<XDisplay>(path(QStringLiteral("display2.log")));
        const QString app = QDir(bin).filePath(QStringLiteral("tandril"));
        m_device1 = std::make_unique<Device>(
            QStringLiteral("device1"), app, path(QStringLiteral("device1")), *m_display1, *m_backend);
        m_device2 = std::make_unique<Device>(
            QStringLiteral("device2"), app, path(QStringLiteral("device2")), *m_display2, *m_backend);
        m_device1->start();
        m_device2->start();
    } catch (const Failure &failure) {
        m_failed = true;
        QFAIL(failure.what());
    }
    qInfo().noquote() << "scenario folder:" << m_dir->path() << "server:" << m_backend->host()
                      << "displays:" << m_display1->name() << m_display2->name();
}

void TwoDevices::init()
{
    // A device that ended (crashed) would otherwise show only as items that never arrive.
    for (const Device *device : {m_device1.get(), m_device2.get()})
        QVERIFY2(device && device->isRunning(),
                 qPrintable(QStringLiteral("tandril is no longer running; see ") +
                            (device ? device->logFile() : QString())));
}

void TwoDevices::cleanup()
{
    if (QTest::currentTestFailed())
        m_failed = true;
}

void TwoDevices::cleanupTestCase()
{
    if (m_failed && m_dir) {
        // Keep everything for a look afterwards and show the ends of the logs right here.
        m_dir->setAutoRemove(false);
        printLogTails(QDir(m_dir->path()));
        qInfo().noquote() << "kept the scenario folder for inspection:" << m_dir->path();
    }
    m_device1.reset();
    m_device2.reset();
    m_display1.reset();
    m_display2.reset();
    m_backend.reset();
}

void TwoDevices::aNewUserSignsUpOnTheFirstDevice()
{
    m_emailA = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@example.org");
    try {
        signUp(*m_device1, QStringLiteral("Alice"), m_emailA, m_password);
    } catch (const Failure &failure) {
        QFAIL(failure.what());
    }
    QTRY_VERIFY_WITH_TIMEOUT(isSignedInAs(*m_device1, m_emailA), 60'000);
    QVERIFY2(closeFirstLaunchGuide(*m_device1, 30'000), "the first-launch guide did not close");
}

void TwoDevices::theSameUserSignsInOnTheSecondDevice()
{
    try {
        signIn(*m_device2, m_emailA, m_password);
    } catch (const Failure &failure) {
        QFAIL(failure.what());
    }
    QTRY_VERIFY_WITH_TIMEOUT(isSignedInAs(*m_device2, m_emailA), 60'000);
    QVERIFY2(closeFirstLaunchGuide(*m_device2, 30'000), "the first-launch guide did not close");
    QCOMPARE(m_device2->history().setting(QStringLiteral("mw_user_id")),
             m_device1->history().setting(QStringLiteral("mw_user_id")));
    QVERIFY(m_device2->history().setting(QStringLiteral("mw_device_id")) !=
            m_device1->history().setting(QStringLiteral("mw_device_id")));
}

qint64 TwoDevices::copyAcross(Device &from, Device &to, const QString &text)
{
    QElapsedTimer clock;
    clock.start();
    from.display().copy(text.toUtf8());
    if (!QTest::qWaitFor([&] { return to.history().itemWithPreview(text).has_value(); }, arrivalLimitMs))
        return -1;
    return clock.elapsed();
}

void TwoDevices::copiedTextReachesTheOtherDevice()
{
    const QString text = unique("text from the first device");
    QVERIFY2(copyAcross(text) >= 0, "the text did not reach the second device");

    // The first device captured it as its own; the second holds it as a personal item from the first.
    const auto mine = m_device1->history().itemWithPreview(text);
    const auto theirs = m_device2->history().itemWithPreview(text);
    QVERIFY(mine && theirs);
    QCOMPARE(mine->contentType, QStringLiteral("TEXT"));
    QCOMPARE(theirs->contentType, QStringLiteral("TEXT"));
    QCOMPARE(theirs->contentHash, mine->contentHash);
    QCOMPARE(theirs->originDeviceId, m_device1->history().setting(QStringLiteral("mw_device_id")));
    QCOMPARE(theirs->groupId, QString());
}

void TwoDevices::copiedTextLandsOnTheOtherDevicesClipboard()
{
    // The history screen shown on the second device puts the newest item from another device on its clipboard,
    // and the second device does not capture it back as an item of its own. The screen's first poll only records
    // what the history already holds, and the screen opened moments ago at the sign-in: a copy that arrives before
    // that first poll is never placed. So copies go until one is placed; from then on every copy must be (the
    // latency step checks each one).
    QString text;
    const bool placed = QTest::qWaitFor(
        [&] {
            text = unique("text for the other clipboard");
            return copyAcross(text) >= 0 &&
                   QTest::qWaitFor([&] { return m_display2->paste() == text.toUtf8(); }, 3'000);
        },
        arrivalLimitMs);
    QVERIFY2(placed, "no copy from the first device landed on the second device's clipboard");

    // Had the second device captured the placed text as new, it would have sent it back ahead of anything it
    // copies later: once a later copy from there has arrived, each device still holds the text once.
    QVERIFY(copyAcross(*m_device2, *m_device1, unique("copy from the second device")) >= 0);
    QCOMPARE(rowsWithPreview(*m_device1, text), 1);
    QCOMPARE(rowsWithPreview(*m_device2, text), 1);
}

void TwoDevices::copiesReachTheOtherDeviceQuickly()
{
    // Two moments of each copy: the item stored on the second device, and the item on its clipboard, where the
    // history screen's once-a-second poll puts it.
    QList<qint64> toClipboardMs;
    const int copies = copiesToMeasure();
    for (int i = 0; i < copies; ++i) {
        const QString text = unique("copy") + QStringLiteral(" #%1").arg(i);
        QElapsedTimer clock;
        clock.start();
        const qint64 ms = copyAcross(text);
        QVERIFY2(ms >= 0, qPrintable(QStringLiteral("copy %1 did not reach the second device").arg(i)));
        m_latenciesMs.append(ms);
        QVERIFY2(QTest::qWaitFor([&] { return m_display2->paste() == text.toUtf8(); }, arrivalLimitMs),
                 qPrintable(QStringLiteral("copy %1 did not reach the second device's clipboard").arg(i)));
        toClipboardMs.append(clock.elapsed());
    }
    qInfo().noquote() << latencyReport(m_latenciesMs, "into the other device's history");
    qInfo().noquote() << latencyReport(toClipboardMs, "onto the other device's clipboard");
}

void TwoDevices::aServerCrashLosesNothing()
{
    const int before1 = int(m_device1->history().items().size());
    const int before2 = int(m_device2->history().items().size());
    QVERIFY(before2 > 0);
    const int storedBefore = serverEvents(m_backend->databaseFile());

    m_backend->crash();
    // Copied while the server is down: it waits on the first device until the server is back.
    const QString whileDown = unique("copied while the server was down");
    m_display1->copy(whileDown.toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(m_device1->history().itemWithPreview(whileDown).has_value(), arrivalLimitMs);

    try {
        m_backend->start();
    } catch (const Failure &failure) {
        QFAIL(failure.what());
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_device2->history().itemWithPreview(whileDown).has_value(), recoveryLimitMs);
    const QString afterwards = unique("copied after the restart");
    QVERIFY2(copyAcross(afterwards) >= 0, "a copy after the restart did not reach the second device");

    // Everything from before the crash is still on the server and on both devices, and nothing arrived twice.
    QVERIFY(serverEvents(m_backend->databaseFile()) >= storedBefore + 2);
    QCOMPARE(m_device1->history().items().size(), before1 + 2);
    QCOMPARE(m_device2->history().items().size(), before2 + 2);
}

void TwoDevices::anImageAndAFileTravelThroughObjectStorage()
{
    // A captured image or file waits on its device until the history screen's "Capture image from clipboard" or
    // "Capture file from clipboard" button uploads it; the other device gets the item with a link to the stored
    // content and puts the content itself on its clipboard.
    const QByteArray png = testPicture();
    const QString imageHash = sha256(png);
    m_display1->copy(png, QStringLiteral("image/png"));
    QTRY_VERIFY_WITH_TIMEOUT(m_device1->history().itemWithHash(imageHash).has_value(), arrivalLimitMs);
    pressCaptureButton(*m_device1, CaptureButton::image);
    QTRY_VERIFY_WITH_TIMEOUT(m_device2->history().itemWithHash(imageHash).has_value(), arrivalLimitMs);
    const HistoryRow image = *m_device2->history().itemWithHash(imageHash);
    QCOMPARE(image.contentType, QStringLiteral("IMAGE"));
    QVERIFY2(image.previewText.startsWith(QStringLiteral("https://") + m_backend->host()),
             qPrintable(image.previewText));
    QTRY_VERIFY_WITH_TIMEOUT(QImage::fromData(m_display2->paste(QStringLiteral("image/png"))) == QImage::fromData(png),
                             arrivalLimitMs);

    const QByteArray bytes = unique("a small file").toUtf8().repeated(50);
    const QString file = path(QStringLiteral("notes for the team.txt"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    m_display1->copy(QUrl::fromLocalFile(file).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
    const QString fileHash = sha256(bytes);
    QTRY_VERIFY_WITH_TIMEOUT(m_device1->history().itemWithHash(fileHash).has_value(), arrivalLimitMs);
    pressCaptureButton(*m_device1, CaptureButton::file);
    QTRY_VERIFY_WITH_TIMEOUT(m_device2->history().itemWithHash(fileHash).has_value(), arrivalLimitMs);
    const HistoryRow received = *m_device2->history().itemWithHash(fileHash);
    QCOMPARE(received.contentType, QStringLiteral("FILE_REFERENCE"));
    QCOMPARE(received.fileName, QStringLiteral("notes for the team.txt"));
    // The second device downloads the file and offers it on its clipboard as a local file.
    QString placed;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(placed = QUrl(QString::fromUtf8(m_display2->paste(QStringLiteral("text/uri-list")).trimmed())).toLocalFile())
             .isEmpty(),
        arrivalLimitMs);
    QFile downloaded(placed);
    QVERIFY2(downloaded.open(QIODevice::ReadOnly), qPrintable(placed));
    QCOMPARE(downloaded.readAll(), bytes);
}

void TwoDevices::aPinAndADeleteReachTheOtherDevice()
{
    // Pinned on the first device, the item is pinned on the second; deleted there, it goes from the first too.
    const QString text = unique("pinned and deleted");
    QVERIFY(copyAcross(text) >= 0);
    const auto pinnedOn = [&text](const Device &device) {
        const auto row = device.history().itemWithPreview(text);
        return row && row->pinned;
    };
    QVERIFY2(actOnItemUntil(*m_device1, text, ItemAction::togglePin, [&] { return pinnedOn(*m_device1); }),
             "pinning on the first device did not take");
    QTRY_VERIFY_WITH_TIMEOUT(pinnedOn(*m_device2), arrivalLimitMs);

    const auto goneFrom = [&text](const Device &device) { return !device.history().itemWithPreview(text); };
    QVERIFY2(actOnItemUntil(*m_device2, text, ItemAction::remove, [&] { return goneFrom(*m_device2); }),
             "deleting on the second device did not take");
    QTRY_VERIFY_WITH_TIMEOUT(goneFrom(*m_device1), arrivalLimitMs);
    searchHistory(*m_device1, QString());
    searchHistory(*m_device2, QString());
}

void TwoDevices::copiesMadeWithSyncOffStayOnTheDevice()
{
    const auto syncSetting = [this] { return m_device1->history().setting(QStringLiteral("sync_enabled")); };
    toggleSync(*m_device1);
    QTRY_COMPARE_WITH_TIMEOUT(syncSetting(), QStringLiteral("false"), 10'000);
    const QString kept = unique("copied with sync off");
    m_display1->copy(kept.toUtf8());
    QTRY_VERIFY_WITH_TIMEOUT(m_device1->history().itemWithPreview(kept).has_value(), arrivalLimitMs);

    toggleSync(*m_device1);
    QTRY_COMPARE_WITH_TIMEOUT(syncSetting(), QStringLiteral("true"), 10'000);
    // What is copied now travels again; once it has arrived and the first device has nothing left to send, the
    // copy made with sync off has not left it and never will: it is on no other device and not on the server.
    QVERIFY2(copyAcross(unique("copied after sync came back")) >= 0, "sync did not come back");
    QTRY_COMPARE_WITH_TIMEOUT(m_device1->history().queuedEvents(), 0, arrivalLimitMs);
    const auto stayed = m_device1->history().itemWithPreview(kept);
    QVERIFY(stayed.has_value());
    QVERIFY(!m_device2->history().itemWithPreview(kept).has_value());
    QCOMPARE(serverEventsAbout(m_backend->databaseFile(), stayed->id), 0);
}

void TwoDevices::aTeamItemCrossesAccounts()
{
    // The first user creates a team and reads its invite code off the team card.
    const QString teamName = QStringLiteral("Launch crew");
    createTeam(*m_device1, teamName);
    const auto activeTeams = [](const Device &device) {
        return device.history().setting(QStringLiteral("active_group_ids"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(!activeTeams(*m_device1).isEmpty(), arrivalLimitMs);
    const QString teamId = activeTeams(*m_device1).remove(QRegularExpression(QStringLiteral(R"([\[\]"])")));
    static const QRegularExpression codeShape(QStringLiteral("^[A-Z0-9]{6,12}$"));
    QString code;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     copyFirstInviteCode(*m_device1);
                     return QTest::qWaitFor(
                         [&] {
                             code = QString::fromUtf8(m_display1->paste()).trimmed();
                             return codeShape.match(code).hasMatch();
                         },
                         2'000);
                 },
                 arrivalLimitMs),
             qPrintable(QStringLiteral("no invite code on the clipboard, found: ") + code));

    // On the second device, a second person signs up and joins with the code.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     signOut(*m_device2);
                     return QTest::qWaitFor([&] { return isSignedOut(*m_device2); }, 5'000);
                 },
                 arrivalLimitMs),
             "signing out of the second device did not take");
    const QString emailB = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@example.org");
    signUp(*m_device2, QStringLiteral("Bea"), emailB, m_password);
    QTRY_VERIFY_WITH_TIMEOUT(isSignedInAs(*m_device2, emailB), 60'000);
    QVERIFY(m_device2->history().setting(QStringLiteral("mw_user_id")) !=
            m_device1->history().setting(QStringLiteral("mw_user_id")));
    joinTeam(*m_device2, code);
    QTRY_VERIFY_WITH_TIMEOUT(activeTeams(*m_device2).contains(teamId), arrivalLimitMs);

    // A copy on the first device reaches the teammate once, as the team's item; the first user's personal
    // history stays theirs.
    const QString text = unique("for the team");
    QVERIFY2(copyAcross(text) >= 0, "the team item did not reach the teammate");
    QCOMPARE(rowsWithPreview(*m_device2, text), 1);
    QCOMPARE(m_device2->history().itemWithPreview(text)->groupId, teamId);
    const QString firstDevice = m_device1->history().setting(QStringLiteral("mw_device_id"));
    for (const HistoryRow &row : m_device2->history().items())
        QVERIFY2(
            !(row.originDeviceId == firstDevice && row.groupId.isEmpty()),
            qPrintable(QStringLiteral("a personal item of the first user reached the teammate: ") + row.previewText));
}

QTEST_GUILESS_MAIN(TwoDevices)
#include "test_two_devices.moc"
