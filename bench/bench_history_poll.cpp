// One poll of the history screen: ClipboardNotifier::load over 1,000 stored items with a type filter, through
// the real bridge and core, against the bare getClipboardHistory(1000, 0) call it makes, measured in the same
// run. Target: under 5 ms median per poll.

#include "application/clipboard_service.h"
#include "bridge/core_lib.h"
#include "bridge/generated/api.h"
#include "infrastructure/bridge/bridge_history_core.h"
#include "infrastructure/bridge/clipboard_bridge.h"
#include "infrastructure/settings/core_settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tandril;

namespace {

// Both fields are in nanoseconds.
struct Timing
{
    double median;
    double best;
};

// Runs the body runs times and sorts the times. The median is element runs / 2, which is the 51st
// of the default 101, and best is the smallest.
template <typename Body>
Timing nanoseconds(Body &&body, int runs = 101)
{
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(double(timer.nsecsElapsed()));
    }
    std::sort(times.begin(), times.end());
    return Timing{times[runs / 2], times.front()};
}

const char *const contentTypes[] = {"TEXT", "HTML", "URL", "RICH_TEXT"};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto init = bridge::CoreLib::instance().init();
    // Blocks until the library has finished initialising, before any bridge call is made.
    QCoro::waitFor(init);

    QTemporaryDir dir;
    bridge::initAppCore(
        {.dbPath = dir.filePath(QStringLiteral("bench.db")), .deviceId = QStringLiteral("bench-device")});
    // i % 4 cycles through the four content types, so the 1,000 items are split evenly among them.
    for (int i = 0; i < 1000; ++i) {
        bridge::addClipboardItem({.content = QStringLiteral("Clip number %1: the quarterly numbers are in the shared "
                                                            "folder, see https://example.org/reports/%1")
                                                 .arg(i),
                                  .contentType = QString::fromLatin1(contentTypes[i % 4]),
                                  .originDeviceId = QStringLiteral("bench-device")});
    }

    qsizetype bareCount = 0;
    // The bare call is timed before the notifier is built, and bareCount keeps its result so the
    // printout can show how many rows it returned.
    const Timing bare =
        nanoseconds([&] { bareCount = bridge::getClipboardHistory({.limit = 1000, .offset = 0}).size(); });

    ClipboardBridge clipboardBridge;
    BridgeHistoryCore core(clipboardBridge);
    CoreSettingsStore settings;
    ClipboardNotifier notifier(core, settings);
    // The filter is applied to every load timed below, so each poll includes filtering.
    notifier.setFilter(QStringLiteral("text"));
    const Timing poll = nanoseconds([&] {
        auto loading = notifier.load(); // completes before it returns: the core answers at once
        Q_UNUSED(loading);
    });

    std::printf("history poll: %lld stored, %lld shown after the filter\n",
                static_cast<long long>(bareCount),
                static_cast<long long>(notifier.state().items.size()));
    // The median is compared with 5e6 ns, which is 5 ms.
    std::printf("%-52s %8.3f ms median %8.3f ms best (target < 5 ms median) %s\n",
                "ClipboardNotifier.load, 1000 items, filter TEXT",
                poll.median / 1e6,
                poll.best / 1e6,
                poll.median < 5e6 ? "ok" : "OVER");
    std::printf("%-52s %8.3f ms median %8.3f ms best\n",
                "bare getClipboardHistory(1000, 0)",
                bare.median / 1e6,
                bare.best / 1e6);
    // Gives the ratio of poll to bare call both at the median and at the best run.
    std::printf(
        "%-52s %8.2f median %8.2f best\n", "ratio poll / bare call", poll.median / bare.median, poll.best / bare.best);
    return 0;
}
