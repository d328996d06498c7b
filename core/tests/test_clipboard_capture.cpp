// Capture from a real X clipboard: a private Xvfb, xclip as the other program that owns the clipboard, and the
// core loaded into this process as the application loads it, watching the clipboard of its QGuiApplication.

#include "abi_call.h"
#include "xvfb_server.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace tandril;
using testing::call;

// All slots share one database and one history. Checks that count items therefore measure them
// against a size taken just before the offer, not against an absolute number.
class TestClipboardCapture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each xclip keeps running to serve the clipboard it owns. They are kept here so that
    // cleanupTestCase can kill any that are still alive.
    std::vector<std::unique_ptr<QProcess>> m_owners;
    // Counts dataChanged signals seen by this process's clipboard, whether the change comes from
    // xclip or from this process setting it.
    int m_changes = 0;

    // Makes xclip own the clipboard with the given bytes under one target.
    void offer(const QByteArray &bytes, const QString &target)
    {
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"),
                      QStringLiteral("-selection"),
                      QStringLiteral("clipboard"),
                      QStringLiteral("-t"),
                      target,
                      QStringLiteral("-i")});
        // Inside this void helper, QVERIFY returns only from the helper. A failed start marks the
        // test failed, but the calling slot still goes on.
        QVERIFY(owner->waitForStarted());
        owner->write(bytes);
        // Closing standard input ends the data xclip reads. Only then does it serve those bytes
        // under the target.
        owner->closeWriteChannel();
        m_owners.push_back(std::move(owner));
    }

    // Up to 1000 items from offset 0; the slots read the first entry as the item captured last.
    QList<records::ClipboardItemDto> history() { return call<ops::getClipboardHistory>({1000, 0}); }

    // Counts items whose preview matches exactly. A result of 0 shows that content was refused,
    // and 1 shows that a repeat was not added again.
    int countOf(const QString &preview)
    {
        int n = 0;
        for (const auto &item : history())
            n += item.previewText == preview;
        return n;
    }

    // Offers content and waits until this process has seen the clipboard change. The core connected to the
    // change before the test did, so by then it has handled it.
    void offerAndWait(const QByteArray &bytes, const QString &target)
    {
        // The count is taken before offering, so a change signalled while offer() is still running
        // is not missed.
        const int before = m_changes;
        offer(bytes, target);
        QTRY_VERIFY_WITH_TIMEOUT(m_changes > before, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The device id given here is the origin that captured items must carry, as
        // capturesEachKindOfContent checks.
        call<ops::initAppCore>({m_dir.filePath(QStringLiteral("capture.db")), QStringLiteral("this-device")});
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++m_changes; });
    }

    // Kills any xclip still running before the core shuts down, so no child process outlives the
    // test.
    void cleanupTestCase()
    {
        for (auto &owner : m_owners) {
            if (owner->state() != QProcess::NotRunning) {
                owner->kill();
                owner->waitForFinished();
            }
        }
        app_core_shutdown();
    }

    // Each row pairs raw bytes and the X target they are offered under with the expected content
    // type and preview. For HTML the preview is the text without tags: "<b>bold</b> move" gives
    // "bold move". The image and file rows expect an empty preview.
    void capturesEachKindOfContent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("preview");

        QTest::newRow("text") << QByteArray("hello from xclip") << "UTF8_STRING"
                              << "TEXT"
                              << "hello from xclip";
        QTest::newRow("link") << QByteArray("https://example.org/page") << "UTF8_STRING"
                              << "URL"
                              << "https://example.org/page";
        QTest::newRow("html") << QByteArray("<b>bold</b> move") << "text/html"
                              << "HTML"
                              << "bold move";

        // A 4 by 3 red image encoded as PNG in memory, offered under image/png.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QTest::newRow("png") << png << "image/png"
                             << "IMAGE"
                             << "";

        QFile file(m_dir.filePath(QStringLiteral("notes.txt")));
        file.open(QIODevice::WriteOnly);
        file.write("file body");
        file.close();
        // A uri-list entry ends with CRLF. The file holds nine bytes, far below the limit tested
        // in fileOverFiveMegabytesIsRefused.
        QTest::newRow("file list") << QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n"
                                   << "text/uri-list"
                                   << "FILE_REFERENCE"
                                   << "";
    }
    void capturesEachKindOfContent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, target);
        QFETCH(QString, contentType);
        QFETCH(QString, preview);

        // The history size is read before the offer, so items left by earlier rows do not matter;
        // exactly one new item must appear.
        const int before = int(history().size());
        offerAndWait(bytes, target);
        QCOMPARE(int(history().size()), before + 1);
        // The first history entry is the item just captured.
        const records::ClipboardItemDto item = history().first();
        QCOMPARE(item.contentType, contentType);
        QCOMPARE(item.previewText, preview);
        QCOMPARE(item.originDeviceId, QStringLiteral("this-device"));
        QVERIFY(item.payloadSizeBytes > 0);
    }

    void fileOverFiveMegabytesIsRefused()
    {
        QFile big(m_dir.filePath(QStringLiteral("big.bin")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Sets the size to 5 × 1024 × 1024 + 1 = 5242881 bytes, one byte past five megabytes,
        // without writing any content.
        big.resize(5 * 1024 * 1024 + 1);
        big.close();
        const int before = int(history().size());
        // ignoreMessage silences the expected warning. It also fails the test if no matching
        // warning is logged, so the refusal must be reported and not just skipped.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Not captured: big.bin has .* 5 MB")));
        offerAndWait(QUrl::fromLocalFile(big.fileName()).toEncoded() + "\r\n", QStringLiteral("text/uri-list"));
        QCOMPARE(int(history().size()), before);
    }

    void passwordManagerSecretsAreNeverStored()
    {
        // setMimeData below hands ownership of this object to the clipboard, so it is not deleted
        // here.
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("hunter2"));
        mime->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        const int before = m_changes;
        // This process sets the clipboard itself, so the change reaches the core without xclip.
        QGuiApplication::clipboard()->setMimeData(mime);
        QTRY_VERIFY(m_changes > before);
        QCOMPARE(countOf(QStringLiteral("hunter2")), 0);
    }

    void sameTextTwiceIsOneItem()
    {
        offerAndWait("twice", QStringLiteral("UTF8_STRING"));
        // value(0) gives an empty item instead of failing when the history is empty.
        QCOMPARE(history().value(0).previewText, QStringLiteral("twice"));
        offerAndWait("twice", QStringLiteral("UTF8_STRING"));
        // The second, identical offer still raises a change signal, yet the history keeps one
        // item.
        QCOMPARE(countOf(QStringLiteral("twice")), 1);
        // Text items are queued; the PNG and the file wait for their upload.
        QCOMPARE(call<ops::getPendingSyncPayloads>({QStringLiteral("this-device")}).size(), int(history().size()) - 2);
    }

    void itemFromAnotherDeviceIsNotCapturedBack()
    {
        // A replay page holding one ITEM_ADDED event from other-device. applyReplayEvents returns
        // how many events it applied, so 1 is expected.
        const QString page = QStringLiteral(
            R"([{"sequence_num":1,"event_id":"remote-event","event_type":"ITEM_ADDED","item_id":"remote-item",)"
            R"("group_id":"","payload":{"content_type":"TEXT","preview_text":"sent from elsewhere",)"
            R"("origin_device_id":"other-device","created_at":"2020-01-01T00:00:00.000Z"}}])");
        QCOMPARE(call<ops::applyReplayEvents>({page}), 1U);
        // The pending count before the text comes back through the clipboard; it must stay the
        // same afterwards.
        const int queued = int(call<ops::getPendingSyncPayloads>({QStringLiteral("this-device")}).size());
        // The application places the other device's text on the clipboard, as its history poll does.
        const int before = m_changes;
        QGuiApplication::clipboard()->setText(QStringLiteral("sent from elsewhere"));
        QTRY_VERIFY(m_changes > before);
        // The text is already in the history from the replay, so it is not captured again as a
        // second item.
        QCOMPARE(countOf(QStringLiteral("sent from elsewhere")), 1);
        QCOMPARE(int(call<ops::getPendingSyncPayloads>({QStringLiteral("this-device")}).size()), queued);
    }

    void imageIsReadFromTheClipboardOnRequest()
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QGuiApplication::clipboard()->setImage(image);
        // The result must begin with the PNG file signature, so the image was encoded as PNG.
        const std::optional<QByteArray> png = call<ops::captureImageFromClipboard>();
        QVERIFY(png && png->startsWith("\x89PNG"));
        QGuiApplication::clipboard()->setText(QStringLiteral("no image"));
        // With only text on the clipboard there is no image, and the call returns nullopt.
        QCOMPARE(call<ops::captureImageFromClipboard>(), std::nullopt);
    }
};

int main(int argc, char **argv)
{
    // Xvfb must be running before QGuiApplication is constructed, because the application opens
    // its display then. If Xvfb cannot start, the test exits with 1.
    testing::XvfbServer xvfb;
    if (!xvfb.start())
        return 1;
    QGuiApplication app(argc, argv);
    TestClipboardCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_clipboard_capture.moc"
