// The history tab's once-a-second poll with its view: one pass of HistoryPoller (reload through the real bridge
// and core, placeholders, the placement rule) followed by the screen's view update and any repaint it causes, with
// 1,000 items in the history beside the same with an empty history, measured in the same run; the resident
// memory of each; and the image cache's memory after fetching 50 distinct pictures from a local HTTP server.
// Targets: under 8 ms per pass with 1,000 items; under 10 MB more resident memory than with an empty history; the
// memory of 50 images bounded by the cache's limit.

#include "../app/tests/support/real_history_screen.h"
#include "application/clipboard_service.h"
#include "application/history/history_poller.h"
#include "bridge/core_lib.h"
#include "bridge/generated/api.h"
#include "infrastructure/bridge/bridge_history_core.h"
#include "infrastructure/bridge/bridge_history_screen_core.h"
#include "infrastructure/bridge/clipboard_bridge.h"
#include "infrastructure/settings/core_settings_store.h"
#include "infrastructure/time/clock.h"
#include "presentation/qt_text_clipboard.h"
#include "presentation/screens/history_screen.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/image_cache.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tandril;

namespace {

// Time that stands still: the bench runs each pass itself instead of waiting for the timer.
class StillClock : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds) override { co_return; }
    std::unique_ptr<PeriodicTimer> startPeriodic(std::chrono::milliseconds, std::function<void()>) override
    {
        return std::make_unique<PeriodicTimer>();
    }

private:
    QDateTime m_now = QDateTime::currentDateTimeUtc();
};

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Timing
{
    double median;
    double best;
};

template <typename Body>
Timing milliseconds(Body &&body, int runs = 61)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

// Serves one PNG for any path over plain HTTP on loopback.
class PictureServer : public QTcpServer
{
public:
    explicit PictureServer(QByteArray png) : m_png(std::move(png)) { listen(QHostAddress::LocalHost); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                          QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QByteArray m_png;
};

QByteArray picture()
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QLinearGradient(0, 0, 1600, 1200));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

const char *const contentTypes[] = {"TEXT", "URL", "HTML", "TEXT"};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto init = bridge::CoreLib::instance().init();
    QCoro::waitFor(init);
    QTemporaryDir dir;
    bridge::initAppCore({.dbPath = dir.filePath(QStringLiteral("bench.db")), .deviceId = QStringLiteral("bench")});

    StillClock clock;
    testing::RealHistoryScreen tab(QStringLiteral("bench"), clock);
    HistoryScreen *screen = tab.screen;
    ClipboardNotifier &history = tab.history;
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    auto pass = [screen] {
        auto polling = screen->poller()->_pollAndSync(); // the core answers at once: done when it returns
        Q_UNUSED(polling);
        QCoreApplication::processEvents(); // the scheduled view update and any repaint
    };
    const Timing empty = milliseconds(pass);
    const double emptyMb = residentMegabytes();

    for (int i = 0; i < 1000; ++i) {
        bridge::addClipboardItem({.content = QStringLiteral("Clip number %1: the quarterly numbers are in the shared "
                                                            "folder, see https://example.org/reports/%1")
                                                 .arg(i),
                                  .contentType = QString::fromLatin1(contentTypes[i % 4]),
                                  .originDeviceId = i % 3 ? QStringLiteral("bench") : QStringLiteral("laptop")});
    }
    pass(); // the items enter the list
    pass();
    const qsizetype shown = screen->model()->rowCount();
    const Timing full = milliseconds(pass);
    const Timing loadOnly = milliseconds([&history] {
        auto loading = history.load();
        Q_UNUSED(loading);
    });
    const Timing passOnly = milliseconds([screen] {
        auto polling = screen->poller()->_pollAndSync();
        Q_UNUSED(polling);
    });
    const Timing bare = milliseconds([] {
        const auto records = bridge::getClipboardHistory({.limit = 1000, .offset = 0});
        Q_UNUSED(records);
    });
    const Timing viewOnly = milliseconds([screen] { screen->updateNow(); });
    // A pass that brings one new item: the list is rebuilt and repainted.
    int added = 0;
    const Timing growing = milliseconds(
        [&] {
            bridge::addClipboardItem({.content = QStringLiteral("New clip %1").arg(++added),
                                      .contentType = QStringLiteral("TEXT"),
                                      .originDeviceId = QStringLiteral("bench")});
            pass();
            tab.window.repaint();
        },
        21);
    const double fullMb = residentMegabytes();

    std::printf("history screen poll pass (bridge + core + view update), best-of and median of 61 passes\n");
    std::printf("%-44s %8.3f ms median %8.3f ms best\n", "empty history", empty.median, empty.best);
    std::printf("%-44s %8.3f ms median %8.3f ms best (target < 8 ms) %s\n",
                "1,000 items, nothing new",
                full.median,
                full.best,
                full.median < 8 ? "ok" : "OVER");
    std::printf("%-44s %8.3f ms median %8.3f ms best\n",
                "1,000 items, one new item (rebuild + repaint)",
                growing.median,
                growing.best);
    std::printf("rows shown: %lld\n", static_cast<long long>(shown));
    std::printf(
        "  of which: ClipboardNotifier.load %.3f ms, pass without view %.3f ms, view update %.3f ms (medians)\n",
        loadOnly.median,
        passOnly.median,
        viewOnly.median);
    std::printf(
        "  baseline: the bare getClipboardHistory(1000, 0) call %.3f ms median %.3f ms best\n", bare.median, bare.best);
    std::printf("resident memory: empty %.1f MB, 1,000 items %.1f MB, difference %.1f MB (target < 10 MB) %s\n",
                emptyMb,
                fullMb,
                fullMb - emptyMb,
                fullMb - emptyMb < 10 ? "ok" : "OVER");

    // 50 distinct 1600x1200 pictures through a cache limited to 16 MB.
    PictureServer server(picture());
    ImageCache limited(16 * 1024 * 1024);
    int finished = 0;
    QObject::connect(&limited, &ImageCache::imageChanged, &limited, [&finished] { ++finished; });
    const double beforeImagesMb = residentMegabytes();
    for (int i = 0; i < 50; ++i)
        limited.image(QStringLiteral("http://127.0.0.1:%1/p%2.png").arg(server.serverPort()).arg(i));
    QElapsedTimer waited;
    waited.start();
    while (finished < 50 && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    std::printf("50 images: %d fetched, cache holds %.1f MB of its %.1f MB limit, resident memory +%.1f MB %s\n",
                finished,
                double(limited.cachedBytes()) / (1024.0 * 1024.0),
                double(limited.limitBytes()) / (1024.0 * 1024.0),
                residentMegabytes() - beforeImagesMb,
                limited.cachedBytes() <= limited.limitBytes() ? "ok" : "OVER");
    const bool withinTargets =
        full.median < 8 && fullMb - emptyMb < 10 && limited.cachedBytes() <= limited.limitBytes() && finished == 50;
    return withinTargets ? 0 : 1;
}
