// Upload throughput of a 5 MB file to s3rver on loopback: the core's object-storage client against curl uploading
// the same file to the same server in the same run, in alternating rounds. Prints the best round of each and the
// ratio (target: at least 0.7).

#include "storage_net/object_store_client.h"
#include "transfers/content_transfers.h"

#include "support/s3rver_process.h"

#include "tandril/failure.h"
#include "tandril/sigv4/digest.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace tandril;
using namespace tandril::core;

namespace {

// Rounds alternate between the core client and curl so that both face similar load.
constexpr int rounds = 9;
// mb divides this by 1024 * 1024, so the printed "MB/s" rates are in MiB per second.
constexpr qsizetype fileSize = 5 * 1024 * 1024;

// The best round of each side: on a shared machine the other rounds mostly measure the neighbours.
double best(const std::vector<double> &values)
{
    // Needs a non-empty list; both lists hold one entry per round by the time it is called.
    return *std::min_element(values.begin(), values.end());
}

// Runs one upload as a coroutine and stores a Failure's text in error. It quits loop whether the
// upload succeeded or failed, so that main's exec() returns.
QCoro::Task<>
uploadOnce(ContentTransfers &transfers, QString path, ObjectStoreConfig config, QEventLoop &loop, QString &error)
{
    // The recorder is a named local: g++ 12 destroys a lambda converted inside an awaited call twice.
    ItemRecorder record = [](const UploadedContent &) { return QStringLiteral("item"); };
    try {
        co_await transfers.uploadFile(path, QStringLiteral("bench"), config, std::move(record));
    } catch (const Failure &failure) {
        error = failure.text();
    }
    loop.quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    testing::S3rverProcess s3;
    if (!s3.start(QStringLiteral("bench"))) {
        std::fprintf(stderr, "s3rver did not start (run scripts/install-test-support.sh)\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("payload.bin"));
    QByteArray bytes(fileSize, Qt::Uninitialized);
    QRandomGenerator generator(7);
    // Seeding with 7 makes every run upload the same bytes. Filling size/4 words covers the whole
    // buffer because 5 MiB is a multiple of 4.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    // Hashed once up front for curl's x-amz-content-sha256 header, because Signature Version 4
    // signs the body hash.
    const std::string hash = sigv4::sha256Hex(bytes.toStdString());
    const QString endpoint = QStringLiteral("http://127.0.0.1:%1").arg(s3.port());
    const ObjectStoreConfig config{endpoint,
                                   QStringLiteral("us-east-1"),
                                   QStringLiteral("bench"),
                                   QStringLiteral("S3RVER"),
                                   QStringLiteral("S3RVER")};

    QNetworkAccessManager network;
    ObjectStoreClient store(network);
    TransferRegistry registry;
    ContentTransfers transfers(store, registry, DownloadFolder(dir.filePath(QStringLiteral("downloads"))));

    std::vector<double> ours, curls;
    for (int round = 0; round < rounds; ++round) {
        QString error;
        QEventLoop loop;
        QElapsedTimer timer;
        timer.start();
        // The coroutine runs until its first suspension; loop.exec() then drives the network
        // events until uploadOnce calls quit.
        uploadOnce(transfers, path, config, loop, error);
        loop.exec();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(error));
            return 1;
        }
        // The time is read before registry.poll(), so polling is not counted in the round.
        ours.push_back(double(timer.nsecsElapsed()) / 1e9);
        registry.poll();

        // curl uses the same credentials, region and file, and stores each round under its own
        // key, payload-N.bin. -f turns an HTTP error into a non-zero exit.
        QProcess curl;
        timer.restart();
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sSf"),
                    QStringLiteral("-o"),
                    QStringLiteral("/dev/null"),
                    QStringLiteral("--aws-sigv4"),
                    QStringLiteral("aws:amz:us-east-1:s3"),
                    QStringLiteral("--user"),
                    QStringLiteral("S3RVER:S3RVER"),
                    QStringLiteral("-H"),
                    QStringLiteral("x-amz-content-sha256: ") + QString::fromStdString(hash),
                    QStringLiteral("-T"),
                    path,
                    endpoint + QStringLiteral("/bench/curl/payload-%1.bin").arg(round)});
        // Waits up to 120 seconds. curl's time includes starting the curl process, as the core
        // client's includes its setup.
        curl.waitForFinished(120000);
        if (curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return 1;
        }
        curls.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    const double mb = double(fileSize) / (1024 * 1024);
    // Rates come from the best times; for example, 5 MiB in 50 ms gives 100 MB/s.
    const double oursRate = mb / best(ours);
    const double curlRate = mb / best(curls);
    std::printf("upload of 5 MB to s3rver on loopback, best of %d alternating rounds\n", rounds);
    std::printf("  core client: %7.1f MB/s (%.1f ms)\n", oursRate, best(ours) * 1000);
    std::printf("  curl:        %7.1f MB/s (%.1f ms)\n", curlRate, best(curls) * 1000);
    std::printf("  ratio core/curl: %.2f (target >= 0.70)\n", oursRate / curlRate);
    // The exit code is the verdict: 0 only when the core client reaches at least 70% of curl's
    // rate.
    return oursRate / curlRate >= 0.7 ? 0 : 1;
}
