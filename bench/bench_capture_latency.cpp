// Capture latency: from handing new text to xclip (the other program that owns the clipboard of a private Xvfb)
// until the core has stored it as the newest item. Prints the median and the 99th percentile (target: median
// under 50 ms). The time includes starting xclip.

#include "../core/tests/abi_call.h"
#include "../core/tests/xvfb_server.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tandril;

int main(int argc, char **argv)
{
    testing::XvfbServer xvfb;
    if (!xvfb.start())
        return 1;
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    testing::call<ops::initAppCore>({dir.filePath(QStringLiteral("latency.db")), QStringLiteral("bench-device")});

    constexpr int samples = 100;
    std::vector<double> latenciesMs;
    std::unique_ptr<QProcess> owner;
    for (int i = 0; i < samples; ++i) {
        const QString text = QStringLiteral("latency probe %1").arg(i);
        QElapsedTimer timer;
        timer.start();
        auto next = std::make_unique<QProcess>();
        next->start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"),
                     QStringLiteral("-selection"),
                     QStringLiteral("clipboard"),
                     QStringLiteral("-i")});
        next->write(text.toUtf8());
        next->closeWriteChannel();
        while (testing::call<ops::getClipboardHistory>({1, 0}).value(0).previewText != text) {
            if (timer.elapsed() > 10000) {
                std::fprintf(stderr, "probe %d was not captured\n", i);
                return 1;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        latenciesMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (owner) {
            owner->kill();
            owner->waitForFinished();
        }
        owner = std::move(next);
    }
    owner->kill();
    owner->waitForFinished();
    app_core_shutdown();

    std::sort(latenciesMs.begin(), latenciesMs.end());
    const double median = latenciesMs[latenciesMs.size() / 2];
    const double p99 = latenciesMs[std::min(latenciesMs.size() - 1, latenciesMs.size() * 99 / 100)];
    std::printf(
        "capture latency over %d changes: median %.1f ms, 99th percentile %.1f ms (target: median < 50 ms) %s\n",
        samples,
        median,
        p99,
        median < 50 ? "ok" : "OVER");
    return 0;
}
