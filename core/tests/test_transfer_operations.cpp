// The transfer operations through the C interface, as the application calls them, against s3rver over TLS and
// the (offscreen) system clipboard of this process.

#include "support/async_calls.h"
#include "support/s3rver_process.h"

#include "tandril/sigv4/digest.h"
#include "tandril/sigv4/signer.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace tandril;
using testing::call;
using testing::callAndWait;

namespace {

// A bucket different from the other suite's, started by this suite's own server.
const QString bucket = QStringLiteral("tandril-ops");

// The default colour is the one the clipboard checks read back; another colour gives different
// bytes and so a different image.
QByteArray pngBytes(QColor color = QColor(0x34, 0xC7, 0x59))
{
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

class TestTransferOperations : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    testing::S3rverProcess m_s3;
    QString m_caFile;

    // The loopback address of the server, used both as the application's endpoint setting and as
    // the prefix expected in links.
    QString endpoint() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_s3.port()); }

    // Stores an object the way another device would have, and returns its presigned link.
    QString storeObject(const QString &key, const QByteArray &content)
    {
        // The credentials the application is set up with elsewhere in this suite, so the server
        // accepts objects written here.
        const sigv4::Credentials credentials{"S3RVER", "S3RVER", "us-east-1", "s3"};
        // One timestamp serves both the PUT signature and the presigned GET that follows.
        const std::string date = sigv4::amzDate(std::chrono::system_clock::now());
        const std::string hash = sigv4::sha256Hex(content.toStdString());
        const std::string host = "127.0.0.1:" + std::to_string(m_s3.port());
        // Path-style: the bucket is the first path segment, then the object key.
        const std::string path = "/" + bucket.toStdString() + "/" + key.toStdString();
        sigv4::Request put{
            "PUT", path, {}, {{"host", host}, {"x-amz-content-sha256", hash}, {"x-amz-date", date}}, hash};
        QProcess curl;
        // The body goes through a file so --data-binary sends the bytes unchanged; flush() makes
        // them readable to curl before it starts.
        QTemporaryFile body;
        body.open();
        body.write(content);
        body.flush();
        // -f makes curl exit non-zero on an HTTP error, which the check after the wait catches.
        curl.start(
            QStringLiteral("curl"),
            {QStringLiteral("-sSf"),
             QStringLiteral("--cacert"),
             m_caFile,
             QStringLiteral("-X"),
             QStringLiteral("PUT"),
             QStringLiteral("--data-binary"),
             QStringLiteral("@") + body.fileName(),
             QStringLiteral("-H"),
             QStringLiteral("x-amz-date: ") + QString::fromStdString(date),
             QStringLiteral("-H"),
             QStringLiteral("x-amz-content-sha256: ") + QString::fromStdString(hash),
             QStringLiteral("-H"),
             QStringLiteral("Authorization: ") + QString::fromStdString(sigv4::authorization(credentials, date, put)),
             endpoint() + QString::fromStdString(sigv4::uriEncode(path, true))});
        // A failed store only warns; the test goes on and fails at its own checks when the object
        // is missing.
        if (!curl.waitForFinished(30000) || curl.exitCode() != 0)
            qWarning() << "storing failed" << curl.readAllStandardError();
        const sigv4::Request get{"GET", path, {}, {{"host", host}}, {}};
        // The presigned link is valid for 3600 seconds, one hour, from the same timestamp.
        return endpoint() + QString::fromStdString(sigv4::uriEncode(path, true)) + u'?' +
               QString::fromStdString(sigv4::presignedQuery(credentials, date, 3600, get));
    }

    // Set as XDG_CACHE_HOME, so every file the application caches lands inside the temporary
    // folder.
    QString cacheRoot() const { return m_dir.filePath(QStringLiteral("xdg-cache")); }

private Q_SLOTS:
    // The order matters: environment first, then certificate and server, then host init before any
    // operation call, and the endpoint setting before the first transfer.
    void initTestCase()
    {
        // The application's cache folder follows XDG_CACHE_HOME; keep it inside the test's folder.
        qputenv("XDG_CACHE_HOME", cacheRoot().toUtf8());
        m_caFile = m_dir.filePath(QStringLiteral("cert.pem"));
        QVERIFY(testing::makeLoopbackCertificate(m_dir.filePath(QStringLiteral("key.pem")), m_caFile));
        qputenv("TANDRIL_CA_FILE", m_caFile.toUtf8());
        QVERIFY(m_s3.start(bucket, m_dir.filePath(QStringLiteral("key.pem")), m_caFile));
        // The host is given a callback that records asynchronous replies, which the callAndWait
        // helper waits on.
        QCOMPARE(app_core_init_host(testing::recordAsyncReply, nullptr), 0);
        call<ops::initAppCore>({m_dir.filePath(QStringLiteral("core.db")), QStringLiteral("device-a")});
        call<ops::setSetting>({QStringLiteral("s3_endpoint"), endpoint()});
    }

    // Shuts the core down once after all tests, matching the single init.
    void cleanupTestCase() { app_core_shutdown(); }

    void copyImagePutsTheImageOnTheClipboard()
    {
        const QString link = storeObject(QStringLiteral("items/i1/image.png"), pngBytes());
        // The link comes from storeObject, so the image reaches the application only through the
        // download.
        const auto outcome = callAndWait<ops::copyImageToClipboardFromUrl>({link});
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        // Read back through the system clipboard the application wrote to, not through its own
        // state.
        const QImage placed = QGuiApplication::clipboard()->image();
        QCOMPARE(placed.size(), QSize(32, 16));
        QCOMPARE(placed.pixelColor(5, 5), QColor(0x34, 0xC7, 0x59));
        // The application adds its own MIME format alongside the image.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/x-tandril-placed")));

        // The download was reported, and its end once.
        const QList<records::TransferProgressDto> events = call<ops::getTransferEvents>();
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().direction, QStringLiteral("download"));
        QCOMPARE(events.first().state, QStringLiteral("done"));
        // The download's byte count must equal the size of the PNG that was stored.
        QCOMPARE(events.first().bytesDone, pngBytes().size());
        QVERIFY(call<ops::getTransferEvents>().isEmpty());
    }

    // Names passed with the link and the file name the clipboard must point to.
    void copyFilePlacesItUnderASafeNameInTheCache_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("its own name") << "notes 2024.txt"
                                      << "notes 2024.txt";
        QTest::newRow("climbing out") << "../../.config/autostart/x.desktop"
                                      << "x.desktop";
        QTest::newRow("absolute path") << "/home/someone/.bashrc"
                                       << "bashrc";
        QTest::newRow("device name") << "AUX"
                                     << "_AUX";
        // With no name given, the last segment of the link's key is used.
        QTest::newRow("no name uses the link's") << ""
                                                 << "shared.txt";
    }
    void copyFilePlacesItUnderASafeNameInTheCache()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        const QByteArray content = "file for " + fileName.toUtf8();
        // Every row stores to the same key, overwriting the previous row's content with its own.
        const QString link = storeObject(QStringLiteral("items/f/shared.txt"), content);
        const auto outcome = callAndWait<ops::copyFileToClipboardFromUrl>({link, fileName});
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));

        // The clipboard must carry exactly one local file URL.
        const QList<QUrl> urls = QGuiApplication::clipboard()->mimeData()->urls();
        QCOMPARE(urls.size(), 1);
        const QString path = urls.first().toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), expected);
        // The trailing '/' keeps a sibling whose name only starts with the cache root from
        // passing; canonical paths resolve any "..".
        QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith(QFileInfo(cacheRoot()).canonicalFilePath() + u'/'),
                 qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        // Drains the transfer events so the next tests see only their own.
        call<ops::getTransferEvents>();
    }

    void uploadsBecomeQueuedHistoryItemsWithTheirLink_data()
    {
        QTest::addColumn<bool>("fromFiles");
        QTest::newRow("image bytes") << false;
        QTest::newRow("files on the clipboard") << true;
    }
    void uploadsBecomeQueuedHistoryItemsWithTheirLink()
    {
        QFETCH(bool, fromFiles);
        // Sync is switched on so an upload also queues a payload for other devices; it is switched
        // off at the end.
        call<ops::setSyncEnabled>({true});
        // The same value serves as access key id and secret, which the local server accepts.
        const QString region = QStringLiteral("us-east-1");
        const QString key = QStringLiteral("S3RVER");
        QString itemId;
        QString expectedType;
        if (fromFiles) {
            const QString path = m_dir.filePath(QStringLiteral("minutes.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("minutes of the meeting");
            file.close();
            auto *data = new QMimeData;
            // A file and a folder are offered together on the clipboard.
            data->setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(m_dir.path())});
            QGuiApplication::clipboard()->setMimeData(data);
            const auto outcome =
                callAndWait<ops::uploadClipboardFiles>({QStringLiteral("device-a"), region, key, key, bucket});
            QVERIFY2(outcome.ok(), qPrintable(outcome.error));
            // The folder beside the file is not uploaded.
            QCOMPARE(outcome.value->size(), 1);
            itemId = outcome.value->first();
            expectedType = QStringLiteral("FILE_REFERENCE");
        } else {
            // Another picture than the one placed from a link above, which capture would take as already known.
            const auto outcome = callAndWait<ops::uploadBinaryClipboardItem>({pngBytes(Qt::darkBlue),
                                                                              QStringLiteral("IMAGE"),
                                                                              QStringLiteral("png"),
                                                                              QStringLiteral("device-a"),
                                                                              region,
                                                                              key,
                                                                              key,
                                                                              bucket});
            QVERIFY2(outcome.ok(), qPrintable(outcome.error));
            itemId = *outcome.value;
            expectedType = QStringLiteral("IMAGE");
        }
        // The upload's id must appear in the history with its type and link.
        const QList<records::ClipboardItemDto> history = call<ops::getClipboardHistory>({1000, 0});
        const auto item = std::find_if(history.begin(), history.end(), [&](const auto &i) { return i.id == itemId; });
        QVERIFY2(item != history.end(), qPrintable(itemId));
        QCOMPARE(item->contentType, expectedType);
        // The preview text holds the path-style link to the uploaded object.
        QVERIFY2(item->previewText.startsWith(endpoint() + u'/' + bucket + QStringLiteral("/items/")),
                 qPrintable(item->previewText));
        if (fromFiles)
            QCOMPARE(QUrl(item->previewText).fileName(), QStringLiteral("minutes.txt"));
        const QList<QString> queued = call<ops::getPendingSyncPayloads>({QStringLiteral("device-a")});
        QVERIFY(std::any_of(queued.begin(), queued.end(), [&](const QString &payload) {
            // Only the part before '?' is compared, so the signed query string does not need to
            // match.
            return payload.contains(itemId) && payload.contains(item->previewText.section(u'?', 0, 0));
        }));
        const QList<records::TransferProgressDto> events = call<ops::getTransferEvents>();
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last().direction, QStringLiteral("upload"));
        QCOMPARE(events.last().state, QStringLiteral("done"));
        // Turned back off so later tests do not queue payloads.
        call<ops::setSyncEnabled>({false});
    }

    // The operation column selects which call is made: 5 copies a file from a link, 6 copies an
    // image from a link, any other value uploads bytes.
    void failuresAnswerWithATextAndShowAsErrors_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("transferShown");
        QTest::newRow("missing object") << 5 << "missing"
                                        << "The specified key does not exist. (NoSuchKey)" << true;
        QTest::newRow("a local file is not a link") << 5 << "file:///etc/passwd"
                                                    << "Not a download link" << false;
        QTest::newRow("garbage link") << 6 << "::not a url::"
                                      << "Not a download link" << false;
        QTest::newRow("not an image") << 6 << "text"
                                      << "The downloaded content is not an image" << false;
        // The upload row has no link; it fails through its unknown access key instead.
        QTest::newRow("unknown access key") << 35 << ""
                                            << "The AWS Access Key Id you provided does not exist" << true;
    }
    void failuresAnswerWithATextAndShowAsErrors()
    {
        QFETCH(int, operation);
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QFETCH(bool, transferShown);
        // The placeholders "missing" and "text" become a link to an absent key and a link to a
        // stored plain-text object.
        if (link == QStringLiteral("missing"))
            link = endpoint() + u'/' + bucket + QStringLiteral("/items/none/gone.txt");
        if (link == QStringLiteral("text"))
            link = storeObject(QStringLiteral("items/t/readme.txt"), "plain words");

        testing::CallOutcome<wire::Nothing> outcome;
        if (operation == 5) {
            outcome = callAndWait<ops::copyFileToClipboardFromUrl>({link, QStringLiteral("gone.txt")});
        } else if (operation == 6) {
            outcome = callAndWait<ops::copyImageToClipboardFromUrl>({link});
        } else {
            // The upload returns a different value type, so only its error text is carried over
            // into the shared outcome.
            const auto upload = callAndWait<ops::uploadBinaryClipboardItem>({pngBytes(),
                                                                             QStringLiteral("IMAGE"),
                                                                             QStringLiteral("png"),
                                                                             QStringLiteral("device-a"),
                                                                             QStringLiteral("us-east-1"),
                                                                             QStringLiteral("NOSUCHKEY"),
                                                                             QStringLiteral("secret"),
                                                                             bucket});
            outcome.error = upload.error;
        }
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error.contains(expected), qPrintable(outcome.error));
        // Events are always read, which also drains them for the next row even when they are not
        // checked.
        const QList<records::TransferProgressDto> events = call<ops::getTransferEvents>();
        if (transferShown) {
            QCOMPARE(events.size(), 1);
            QCOMPARE(events.first().state, QStringLiteral("error"));
            // The error shown on the transfer must be the same text the operation answered with.
            QCOMPARE(events.first().error.value_or(QString()), outcome.error);
        }
    }
};

// Creates a GUI application, which the clipboard used by these tests needs.
QTEST_MAIN(TestTransferOperations)
#include "test_transfer_operations.moc"
