// Object storage against s3rver on loopback over TLS: uploads with progress, links, errors, downloads into the
// cache folder, and the addressing rules.

#include "storage_net/object_store_client.h"
#include "transfers/content_transfers.h"
#include "transfers/safe_file_name.h"

#include "support/s3rver_process.h"

#include "tandril/failure.h"
#include "tandril/sigv4/digest.h"

#include <utime.h>

#include <QBuffer>
#include <QCoroTask>
#include <QDateTime>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

using namespace tandril;
using namespace tandril::core;

namespace {

// The bucket the local S3 server is started with; the addressing tests use their own name, "bkt",
// instead.
const QString bucket = QStringLiteral("tandril-test");

// The result of one awaited task: a value on success, otherwise the text of the Failure it threw,
// plus a flag that the task reached its end.
template <typename T>
struct Outcome
{
    std::optional<T> value;
    QString error;
    bool done = false;
    // Success is judged by the value alone, so a task that failed and a task that timed out both
    // count as not ok.
    bool ok() const { return value.has_value(); }
};

// Awaits the task, stores its value or its failure text in the outcome, then quits the loop that
// run() is spinning.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T> &out, QEventLoop &loop)
{
    // Only Failure is caught; any other exception is not turned into text here.
    try {
        out.value = co_await std::move(task);
    } catch (const Failure &failure) {
        out.error = failure.text();
    }
    out.done = true;
    loop.quit();
}

// Runs a task to its end on this thread's event loop, returning its value or the failure's text.
template <typename T>
Outcome<T> run(QCoro::Task<T> task)
{
    // The outcome and loop live on this frame; settle() writes through references to them, so
    // run() must not return before settle() finishes or times out.
    Outcome<T> out;
    QEventLoop loop;
    // A one-minute guard: if the task never ends, the loop still quits and the outcome reports a
    // timeout instead of hanging the test.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    settle(std::move(task), out, loop);
    // The task may finish before its first suspension, in which case quit() was called on a loop
    // that was not yet running; entering exec() then would block until the timer fired.
    if (!out.done)
        loop.exec();
    if (!out.done)
        out.error = QStringLiteral("<timed out>");
    return out;
}

// The fixed seed makes the bytes the same on every run, so a failing row can be reproduced.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// A small solid-colour image encoded as PNG in memory, giving real image bytes without a file on
// disk.
QByteArray pngBytes()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(QColor(238, 122, 92));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Fetches a link with plain curl; returns the HTTP status and the body.
std::pair<int, QByteArray> curlGet(const QString &link, const QString &caFile)
{
    // With -w, curl writes a newline and the status code after the body, so the last newline in
    // the output separates the two.
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"),
                QStringLiteral("--cacert"),
                caFile,
                QStringLiteral("-w"),
                QStringLiteral("\n%{http_code}"),
                link});
    curl.waitForFinished(30000);
    QByteArray out = curl.readAllStandardOutput();
    // Example: output "abc\n200" gives cut 3, status 200 and body "abc"; an empty body "\n200"
    // gives cut 0 and an empty body.
    const qsizetype cut = out.lastIndexOf('\n');
    return {out.mid(cut + 1).toInt(), out.left(cut)};
}

// Polls the registry on a timer while a transfer runs, keeping every record seen.
class RegistryWatch : public QObject
{
public:
    // A zero interval fires on each pass of the event loop, so polling runs between the steps of a
    // transfer that run() is driving.
    explicit RegistryWatch(TransferRegistry &registry) : m_registry(registry)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { m_seen += m_registry.poll(); });
        m_timer.start(0);
    }
    // Stops polling and polls once more, so records written after the last timer tick are not
    // lost.
    QList<records::TransferProgressDto> finish()
    {
        m_timer.stop();
        m_seen += m_registry.poll();
        return m_seen;
    }

private:
    TransferRegistry &m_registry;
    QTimer m_timer;
    QList<records::TransferProgressDto> m_seen;
};

} // namespace

class TestObjectStorage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    testing::S3rverProcess m_s3;
    QString m_caFile;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<ObjectStoreClient> m_store;
    // One registry shared by every test; each test builds a fresh RegistryWatch over it.
    TransferRegistry m_registry;
    // Items handed to the recorder; tests clear it or read its last entry, and its size supplies
    // the ids the recorder returns.
    QList<UploadedContent> m_recorded;

    // Path-style settings for the loopback server; only the access key id can be changed, which is
    // how a request with an unknown key is produced.
    ObjectStoreConfig config(const QString &accessKeyId = QStringLiteral("S3RVER")) const
    {
        return {QStringLiteral("https://127.0.0.1:%1").arg(m_s3.port()),
                QStringLiteral("us-east-1"),
                bucket,
                accessKeyId,
                QStringLiteral("S3RVER")};
    }
    // Each call appends the item and returns an id from the new count: the first item after a
    // clear gets "item-1", the next "item-2".
    ItemRecorder recorder()
    {
        return [this](const UploadedContent &content) {
            m_recorded.append(content);
            return QStringLiteral("item-%1").arg(m_recorded.size());
        };
    }
    // Built fresh per test but over the shared client and registry; downloads go under
    // cache/downloads in the temporary folder.
    ContentTransfers transfers()
    {
        return ContentTransfers(
            *m_store, m_registry, DownloadFolder(m_dir.filePath(QStringLiteral("cache/downloads"))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The certificate is made before the server starts, because the server is launched with
        // this key and certificate.
        m_caFile = m_dir.filePath(QStringLiteral("cert.pem"));
        QVERIFY(testing::makeLoopbackCertificate(m_dir.filePath(QStringLiteral("key.pem")), m_caFile));
        // Trusted in addition to the system's authorities, as a self-hosted deployment would configure it.
        qputenv("TANDRIL_CA_FILE", m_caFile.toUtf8());
        // The network manager and client are created only after the variable is set and the server
        // is running.
        QVERIFY(m_s3.start(bucket, m_dir.filePath(QStringLiteral("key.pem")), m_caFile));
        m_network = std::make_unique<QNetworkAccessManager>();
        m_store = std::make_unique<ObjectStoreClient>(*m_network);
    }

    // Rows pair an endpoint and key with the URL and host the client must produce.
    void addressing_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        // An empty endpoint selects the provider's virtual-hosted form, with the bucket and region
        // in the host name.
        QTest::newRow("AWS is virtual-hosted") << ""
                                               << "items/a/image.png"
                                               << "https://bkt.s3.eu-central-1.amazonaws.com/items/a/image.png"
                                               << "bkt.s3.eu-central-1.amazonaws.com";
        QTest::newRow("an endpoint is path-style") << "https://127.0.0.1:9000"
                                                   << "items/a/image.png"
                                                   << "https://127.0.0.1:9000/bkt/items/a/image.png"
                                                   << "127.0.0.1:9000";
        // Port 443 is the https default, so it is left out of both the URL and the host; the
        // trailing slash adds no empty path segment.
        QTest::newRow("default port is left out") << "https://store.example:443/"
                                                  << "k"
                                                  << "https://store.example/bkt/k"
                                                  << "store.example";
        QTest::newRow("endpoint with a base path") << "http://host:8080/s3/"
                                                   << "k"
                                                   << "http://host:8080/s3/bkt/k"
                                                   << "host:8080";
        // Space, plus, brackets and percent each become one escape; a percent sign turns into %25
        // and is not escaped a second time.
        QTest::newRow("a name with spaces and signs is encoded once")
            << "https://h"
            << "items/x/my file+(1)%.txt"
            << "https://h/bkt/items/x/my%20file%2B%281%29%25.txt"
            << "h";
    }
    void addressing()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        QFETCH(QString, url);
        QFETCH(QString, host);
        // Only endpoint, region and bucket affect the address; the access key "k" and secret "s"
        // are arbitrary.
        const ObjectAddress address = objectAddress(
            {endpoint, QStringLiteral("eu-central-1"), QStringLiteral("bkt"), QStringLiteral("k"), QStringLiteral("s")},
            key);
        // toEncoded gives the URL as it goes over the wire, so escapes are compared exactly.
        QCOMPARE(QString::fromUtf8(address.url.toEncoded()), url);
        QCOMPARE(address.host, host);
    }

    // Covers a multi-megabyte upload, an image sent from memory, and the zero-length edge case
    // where bytesTotal and bytesDone are both 0.
    void uploadsReportProgressAndBecomeLinks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("5 MB file") << "file" << randomBytes(5 * 1024 * 1024);
        QTest::newRow("PNG image") << "image" << pngBytes();
        QTest::newRow("empty file") << "file" << QByteArray();
    }
    void uploadsReportProgressAndBecomeLinks()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        m_recorded.clear();
        ContentTransfers content_(transfers());
        RegistryWatch watch(m_registry);
        Outcome<QString> result;
        // File rows go through a file on disk whose name contains a space; image rows upload bytes
        // straight from memory.
        if (kind == QStringLiteral("file")) {
            const QString path = m_dir.filePath(QStringLiteral("report 1.bin"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            result = run(content_.uploadFile(path, QStringLiteral("dev-1"), config(), recorder()));
        } else {
            result = run(content_.uploadBytes(content,
                                              QStringLiteral("IMAGE"),
                                              QStringLiteral("png"),
                                              QStringLiteral("dev-1"),
                                              config(),
                                              recorder()));
        }
        // Polling stops before the checks, so no record arrives while the list is being examined.
        const QList<records::TransferProgressDto> seen = watch.finish();
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(m_recorded.size(), 1);

        // Progress only grows and ends in "done" with every byte counted.
        QVERIFY(!seen.isEmpty());
        // Starting at -1 lets a first record that reports 0 bytes done pass the check.
        qint64 last = -1;
        for (const records::TransferProgressDto &record : seen) {
            QCOMPARE(record.direction, QStringLiteral("upload"));
            QCOMPARE(record.bytesTotal, content.size());
            QVERIFY(record.bytesDone >= last);
            last = record.bytesDone;
        }
        QCOMPARE(seen.last().state, QStringLiteral("done"));
        QCOMPARE(seen.last().bytesDone, content.size());
        // Exactly one record is "done"; a completion reported twice would fail here.
        QCOMPARE(
            std::count_if(seen.begin(), seen.end(), [](const auto &r) { return r.state == QStringLiteral("done"); }),
            1);

        // The item's preview is a presigned https link valid for seven days that plain curl can fetch.
        const UploadedContent item = m_recorded.first();
        QCOMPARE(item.contentType,
                 kind == QStringLiteral("file") ? QStringLiteral("FILE_REFERENCE") : QStringLiteral("IMAGE"));
        QCOMPARE(item.sizeBytes, content.size());
        // The recorded hash is the SHA-256 hex of the uploaded bytes.
        QCOMPARE(item.contentHash, QString::fromStdString(sigv4::sha256Hex(content.toStdString())));
        // The link must be path-style on the loopback endpoint, bucket first, under an items/
        // prefix.
        QVERIFY2(item.link.startsWith(QStringLiteral("https://127.0.0.1:%1/%2/items/").arg(m_s3.port()).arg(bucket)),
                 qPrintable(item.link));
        // 604800 seconds is 7 × 86400, seven days.
        QVERIFY(item.link.contains(QStringLiteral("X-Amz-Expires=604800")));
        // QUrl::fileName decodes the escaped space, so it compares with the original name "report
        // 1.bin".
        if (kind == QStringLiteral("file"))
            QCOMPARE(QUrl(item.link).fileName(), QStringLiteral("report 1.bin"));
        // Fetching with an outside tool shows the presigned signature is accepted by the server
        // and not only by this client.
        const auto [status, body] = curlGet(item.link, m_caFile);
        QCOMPARE(status, 200);
        QVERIFY(body == content);
    }

    // The server refuses the key; the test expects its message and error code to reach the caller
    // unchanged.
    void anUnknownAccessKeyFailsWithTheStoragesText()
    {
        m_recorded.clear();
        ContentTransfers content_(transfers());
        RegistryWatch watch(m_registry);
        const auto result = run(content_.uploadBytes(pngBytes(),
                                                     QStringLiteral("IMAGE"),
                                                     QStringLiteral("png"),
                                                     QStringLiteral("dev-1"),
                                                     config(QStringLiteral("NOSUCHKEY")),
                                                     recorder()));
        const QList<records::TransferProgressDto> seen = watch.finish();
        QVERIFY(!result.ok());
        const QString text = result.error;
        QVERIFY2(text.contains(QStringLiteral("The AWS Access Key Id you provided does not exist")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("InvalidAccessKeyId")));
        // A failed upload records no item.
        QVERIFY(m_recorded.isEmpty());
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().state, QStringLiteral("error"));
        // The registry's last record is an error carrying the same text the task failed with.
        QCOMPARE(seen.last().error, std::optional<QString>(text));
    }

    // The upload goes through the shared client with today's clock; only the second link is signed
    // in the past.
    void anExpiredLinkIsRefused()
    {
        // A link made eight days ago by a client whose clock says so.
        ObjectStoreClient past(*m_network,
                               [] { return std::chrono::system_clock::now() - std::chrono::hours(24 * 8); });
        // ContentTransfers uses the shared client, so the object is stored normally.
        ContentTransfers content_(transfers());
        const auto uploaded = run(content_.uploadBytes(QByteArray("old"),
                                                       QStringLiteral("IMAGE"),
                                                       QStringLiteral("png"),
                                                       QStringLiteral("d"),
                                                       config(),
                                                       recorder()));
        QVERIFY2(uploaded.ok(), qPrintable(uploaded.error));
        // The link path is "/tandril-test/items/…"; splitting on '/' makes section 0 empty and
        // section 1 the bucket, so section 2 onward is the object key.
        const QString key = QUrl(m_recorded.last().link).path().section(u'/', 2);
        // Signed eight days ago, so its seven-day validity ended one day ago.
        const QString oldLink = past.presignedGetUrl(config(), key).toString(QUrl::FullyEncoded);
        const auto [status, body] = curlGet(oldLink, m_caFile);
        QCOMPARE(status, 403);
        QVERIFY2(body.contains("Request has expired"), body.constData());
        // The fresh link to the same object still works, so the 403 comes from the link's age and
        // not from the object or key.
        QCOMPARE(curlGet(m_recorded.last().link, m_caFile).first, 200);
    }

    // Each row gives a hostile or odd name and the single file name it must be reduced to.
    void downloadsLandInsideTheCacheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("climbing out") << "../../x"
                                      << "x";
        QTest::newRow("climbing with backslashes") << "..\\..\\boot.ini"
                                                   << "boot.ini";
        QTest::newRow("absolute path") << "/etc/passwd"
                                       << "passwd";
        QTest::newRow("only dots") << ".."
                                   << "download";
        QTest::newRow("empty") << ""
                               << "download";
        QTest::newRow("device name") << "CON"
                                     << "_CON";
        QTest::newRow("device name with extension") << "nul.txt"
                                                    << "_nul.txt";
        QTest::newRow("hidden file") << ".bashrc"
                                     << "bashrc";
        // Each of < > : | ? * " and the control byte becomes one underscore:
        // "a<b>:c|d?e*\"\x01.txt" yields "a_b__c_d_e___.txt".
        QTest::newRow("reserved and control characters") << "a<b>:c|d?e*\"\x01.txt"
                                                         << "a_b__c_d_e___.txt";
        QTest::newRow("trailing dots and spaces") << "name. . "
                                                  << "name";
        // 300 characters plus ".docx" become 97 characters plus ".docx": the stem is cut while the
        // extension stays.
        QTest::newRow("overlong keeps extension")
            << QString(300, u'é') + QStringLiteral(".docx") << QString(97, u'é') + QStringLiteral(".docx");
    }
    void downloadsLandInsideTheCacheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Checks the name rule by itself first, then that downloads apply it.
        QCOMPARE(safeFileName(name), expected);

        ContentTransfers content_(transfers());
        const QByteArray payload = "content of " + name.toUtf8();
        const auto uploaded = run(content_.uploadBytes(payload,
                                                       QStringLiteral("FILE_REFERENCE"),
                                                       QStringLiteral("txt"),
                                                       QStringLiteral("d"),
                                                       config(),
                                                       recorder()));
        QVERIFY2(uploaded.ok(), qPrintable(uploaded.error));
        const QUrl link(m_recorded.last().link);

        // Two downloads under the same hostile name: both inside the folder, neither replacing the other.
        QStringList paths;
        // Both downloads keep the same file name, so for their paths to differ they must lie in
        // different directories.
        for (int i = 0; i < 2; ++i) {
            const auto result = run(content_.download(link, name));
            QVERIFY2(result.ok(), qPrintable(result.error));
            paths.append(*result.value);
        }
        // The trailing '/' stops a sibling folder whose name merely begins with the root's name
        // from passing the prefix check.
        const QString root = QFileInfo(content_.folder().root()).canonicalFilePath() + u'/';
        for (const QString &path : paths) {
            // Canonical paths resolve "..", so a file that escaped the folder would not start with
            // the root.
            QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith(root), qPrintable(path));
            QCOMPARE(QFileInfo(path).fileName(), expected);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), payload);
        }
        QVERIFY(paths[0] != paths[1]);
    }

    // Downloads older than the age limit go; then the oldest go while the folder is over its size limit; the
    // youngest stay whatever the size (their file may be on the clipboard).
    void oldDownloadsArePruned()
    {
        // A folder of its own, so files from other tests do not affect the counts.
        DownloadFolder folder(m_dir.filePath(QStringLiteral("pruned")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QHash<QString, QString> paths;
        const QList<std::pair<QString, qint64>> ages{{QStringLiteral("eight days"), 8 * 24 * 3600},
                                                     {QStringLiteral("two days"), 2 * 24 * 3600},
                                                     {QStringLiteral("two hours"), 2 * 3600},
                                                     {QStringLiteral("ten minutes"), 600}};
        // Each download is placed, filled with 600 bytes and committed; the stored path is the
        // directory holding the file, and it is that directory whose age is set and whose
        // existence is checked.
        for (const auto &[name, age] : ages) {
            auto placement = folder.place(name);
            placement->file().write(QByteArray(600, 'x'));
            paths[name] = QFileInfo(placement->commit()).absolutePath();
        }
        // Aged only once all are in place: placing prunes too.
        for (const auto &[name, age] : ages) {
            // utime takes seconds since the epoch and sets both access and modification time to
            // that moment.
            const std::time_t at = now.addSecs(-age).toSecsSinceEpoch();
            const utimbuf times{at, at};
            QCOMPARE(::utime(QFile::encodeName(paths[name]).constData(), &times), 0);
        }
        // Lists the names whose directories still exist, in age order from oldest to youngest.
        const auto kept = [&] {
            QStringList names;
            for (const auto &[name, age] : ages) {
                if (QFileInfo::exists(paths[name]))
                    names.append(name);
            }
            return names;
        };

        // Four entries of 600 bytes make 2400; two go, "eight days" and "two days", leaving 1200
        // bytes, within the limit of 1300.
        QCOMPARE(folder.prune(now, 1300), 2);
        QCOMPARE(kept(), (QStringList{QStringLiteral("two hours"), QStringLiteral("ten minutes")}));
        // With a limit of 0 only "two hours" goes; the youngest entry stays although the folder is
        // still over the limit.
        QCOMPARE(folder.prune(now, 0), 1);
        QCOMPARE(kept(), QStringList{QStringLiteral("ten minutes")});
        // Nothing outside the download folder is touched, and an empty folder is no error.
        QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("pruned"))));
        // A folder that was never created prunes nothing and returns 0.
        QCOMPARE(DownloadFolder(m_dir.filePath(QStringLiteral("none"))).prune(now), 0);
    }

    void aFailedDownloadLeavesNothingBehind()
    {
        ContentTransfers content_(transfers());
        RegistryWatch watch(m_registry);
        // A path-style address on the live server for a key that was never stored.
        const QUrl missing(QStringLiteral("https://127.0.0.1:%1/%2/items/none/gone.txt").arg(m_s3.port()).arg(bucket));
        // Entries are listed before and after, so a partial file or empty directory left by the
        // failure would show as a difference.
        const QStringList before = QDir(content_.folder().root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const auto result = run(content_.download(missing, QStringLiteral("gone.txt")));
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(QDir(content_.folder().root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        const QList<records::TransferProgressDto> seen = watch.finish();
        // Downloads report to the same registry, and a failed one ends with an error record.
        QCOMPARE(seen.last().state, QStringLiteral("error"));
        QCOMPARE(seen.last().direction, QStringLiteral("download"));
    }

    void anUntrustedCertificateIsRefused()
    {
        // A second store with a certificate nobody trusts.
        QTemporaryDir other;
        // Its certificate is made in another folder and never added to the trusted file, so the
        // client has no reason to trust it.
        testing::S3rverProcess untrusted;
        QVERIFY(testing::makeLoopbackCertificate(other.filePath(QStringLiteral("k.pem")),
                                                 other.filePath(QStringLiteral("c.pem"))));
        QVERIFY(
            untrusted.start(bucket, other.filePath(QStringLiteral("k.pem")), other.filePath(QStringLiteral("c.pem"))));
        ObjectStoreConfig target = config();
        // Only the endpoint changes; bucket and credentials stay as for the trusted server.
        target.endpoint = QStringLiteral("https://127.0.0.1:%1").arg(untrusted.port());
        ContentTransfers content_(transfers());
        const auto result = run(content_.uploadBytes(
            QByteArray("x"), QStringLiteral("IMAGE"), QStringLiteral("png"), QStringLiteral("d"), target, recorder()));
        QVERIFY(!result.ok());
        // The failure text must name the certificate problem rather than a generic network error.
        QVERIFY2(result.error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive), qPrintable(result.error));
    }
};

// No GUI application is created; these tests use no clipboard.
QTEST_GUILESS_MAIN(TestObjectStorage)
#include "test_object_storage.moc"
