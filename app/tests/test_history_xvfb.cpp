// The history tab against the real core and a real X clipboard: a private Xvfb, xclip as another program that
// copies and reads, and the core loaded into this process as the application loads it.

#include "support/fake_clock.h"
#include "support/real_history_screen.h"
#include "support/s3rver_process.h"
#include "xvfb_server.h"

#include "application/clipboard_service.h"
#include "application/history/capture_actions.h"
#include "application/history/history_poller.h"
#include "application/history/item_rules.h"
#include "bridge/core_lib.h"
#include "bridge/generated/api.h"
#include "infrastructure/bridge/bridge_history_core.h"
#include "infrastructure/bridge/bridge_history_screen_core.h"
#include "infrastructure/bridge/clipboard_bridge.h"
#include "infrastructure/settings/core_settings_store.h"
#include "presentation/qt_text_clipboard.h"
#include "presentation/screens/history_screen.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/image_cache.h"
#include "presentation/widgets/list_tile.h"
#include "presentation/widgets/modal_overlay.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace tandril;
using namespace tandril::testing;

namespace {

constexpr int waitLimit = 20'000;
const QString bucket = QStringLiteral("history-images");
const ObjectStorageSettings storage{.region = QStringLiteral("us-east-1"),
                                    .accessKeyId = QStringLiteral("S3RVER"),
                                    .secretAccessKey = QStringLiteral("S3RVER"),
                                    .bucket = bucket};

} // namespace

class TestHistoryXvfb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    S3rverProcess m_s3;
    QString m_caFile;
    std::vector<std::unique_ptr<QProcess>> m_xclips;
    int m_clipboardChanges = 0;

    // Makes xclip own the clipboard with a text, and waits until this process has seen the change; the core
    // connected to the clipboard before the test did, so by then it has captured the text.
    void copyElsewhere(const QByteArray &text)
    {
        const int before = m_clipboardChanges;
        auto xclip = std::make_unique<QProcess>();
        xclip->start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"),
                      QStringLiteral("-selection"),
                      QStringLiteral("clipboard"),
                      QStringLiteral("-t"),
                      QStringLiteral("UTF8_STRING"),
                      QStringLiteral("-i")});
        QVERIFY(xclip->waitForStarted());
        xclip->write(text);
        xclip->closeWriteChannel();
        m_xclips.push_back(std::move(xclip));
        QTRY_VERIFY_WITH_TIMEOUT(m_clipboardChanges > before, waitLimit);
    }

    // What another program reads from the clipboard. xclip asks this process for it, so the event loop must run
    // while it reads.
    QString pastedElsewhere()
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        if (!xclip.waitForStarted())
            return QStringLiteral("<xclip did not start>");
        if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, waitLimit))
            return QStringLiteral("<xclip did not finish>");
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Object storage over TLS with a certificate of its own, trusted by the core and by the image cache.
        m_caFile = m_dir.filePath(QStringLiteral("storage-cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("storage-key.pem"));
        QVERIFY(makeLoopbackCertificate(key, m_caFile));
        qputenv("TANDRIL_CA_FILE", m_caFile.toUtf8());
        QVERIFY(m_s3.start(bucket, key, m_caFile));
        auto init = bridge::CoreLib::instance().init();
        QCoro::waitFor(init);
        bridge::initAppCore(
            {.dbPath = m_dir.filePath(QStringLiteral("history.db")), .deviceId = QStringLiteral("this-device")});
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++m_clipboardChanges; });
        bridge::setSetting({.key = QStringLiteral("s3_endpoint"),
                            .value = QStringLiteral("https://127.0.0.1:") + QString::number(m_s3.port())});
    }

    void cleanupTestCase()
    {
        for (auto &xclip : m_xclips) {
            if (xclip->state() != QProcess::NotRunning) {
                xclip->kill();
                xclip->waitForFinished();
            }
        }
    }

    void copiedTextShowsUpAndCopiesBack()
    {
        FakeClock clock;
        RealHistoryScreen shown(QStringLiteral("this-device"), clock);
        HistoryScreen *screen = shown.screen;
        auto firstRow = [screen] {
            QCoreApplication::processEvents();
            return screen->model()->rowCount() > 0 ? screen->model()->row(0).item->previewText : QString();
        };

        // Copied in another program: captured by the core, and in the list after the next poll — at most one
        // poll period (1 s) after the capture.
        QElapsedTimer sinceCopy;
        sinceCopy.start();
        copyElsewhere("first words from xclip");
        clock.advance(HistoryPoller::period);
        QTRY_COMPARE_WITH_TIMEOUT(firstRow(), QStringLiteral("first words from xclip"), waitLimit);
        qInfo("captured and listed %lld ms after xclip started (plus up to one 1 s poll period)",
              static_cast<long long>(sinceCopy.elapsed()));
        QCOMPARE(screen->model()->row(0).originLabel, QStringLiteral("This device"));

        copyElsewhere("second words from xclip");
        clock.advance(HistoryPoller::period);
        QTRY_COMPARE_WITH_TIMEOUT(firstRow(), QStringLiteral("second words from xclip"), waitLimit);

        // Copy on the older row puts its text back where other programs paste from.
        screen->openActionsFor(1);
        QList<ModalOverlay *> open = ModalOverlay::openOverlays(&shown.window);
        QVERIFY(!open.isEmpty());
        open.last()->panel()->findChild<ListTile *>(QStringLiteral("Copy"))->click();
        QCOMPARE(pastedElsewhere(), QStringLiteral("first words from xclip"));
    }

    // An image copied here and uploaded with the capture button shows its picture from storage, also when it was
    // copied while sync was off (then the item waits for no upload, yet must still take the link).
    void aCopiedImageShowsItsThumbnailOnceUploaded_data()
    {
        QTest::addColumn<bool>("syncOn");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("sync on") << true << QColor(Qt::darkCyan);
        QTest::newRow("sync off") << false << QColor(Qt::darkMagenta);
    }
    void aCopiedImageShowsItsThumbnailOnceUploaded()
    {
        QFETCH(bool, syncOn);
        QFETCH(QColor, colour);
        bridge::setSyncEnabled({.enabled = syncOn});
        FakeClock clock;
        RealHistoryScreen shown(QStringLiteral("this-device"), clock, storage, m_caFile);
        HistoryScreen *screen = shown.screen;
        auto newest = [screen] {
            QCoreApplication::processEvents();
            return screen->model()->rowCount() > 0 ? screen->model()->row(0).item : ClipboardItemPtr();
        };

        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(colour);
        const int before = m_clipboardChanges;
        QGuiApplication::clipboard()->setImage(picture);
        QTRY_VERIFY_WITH_TIMEOUT(m_clipboardChanges > before, waitLimit);
        clock.advance(HistoryPoller::period);
        QTRY_VERIFY_WITH_TIMEOUT(newest() && newest()->contentType == QStringLiteral("IMAGE"), waitLimit);
        const QString captured = newest()->id;

        QSignalSpy messages(screen->capture(), &CaptureActions::message);
        auto uploading = screen->capture()->_captureImageFromClipboard();
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, waitLimit);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Image uploaded and saved"));
        // The captured item itself now links to the stored picture, which the list fetches and shows.
        QTRY_VERIFY_WITH_TIMEOUT(isStoredImage(*newest()), waitLimit);
        QCOMPARE(newest()->id, captured);
        const QString link = newest()->previewText;
        screen->grab();
        QTRY_COMPARE_WITH_TIMEOUT(shown.images.status(link), ImageCache::Status::ready, waitLimit);
        QCOMPARE(shown.images.image(link)->pixelColor(5, 5), colour);
    }
};

int main(int argc, char **argv)
{
    testing::XvfbServer xvfb;
    if (!xvfb.start())
        return 1;
    QApplication app(argc, argv);
    TestHistoryXvfb test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_history_xvfb.moc"
