#pragma once

#include <QString>
#include <QtGlobal>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tandril::bench {

// Keeps a computed value alive so the optimiser cannot drop the work that made it.
inline void keep(std::uint64_t value)
{
    static volatile std::uint64_t sink = 0;
    sink = sink + value;
}

// Nanoseconds per call of the faster of two measured functions, run in alternating rounds so that both see the
// same machine state; the best round of each counts.
struct Pair
{
    double subjectNs;
    double baselineNs;
    double ratio() const { return subjectNs / baselineNs; }
};

// TANDRIL_BENCH_ROUNDS overrides the number of rounds (1 for a run under a profiler).
template <typename Subject, typename Baseline>
Pair measurePair(Subject &&subject, Baseline &&baseline, int iterations, int rounds = 15)
{
    if (const int fromEnvironment = qEnvironmentVariableIntValue("TANDRIL_BENCH_ROUNDS"); fromEnvironment > 0)
        rounds = fromEnvironment;
    using Clock = std::chrono::steady_clock;
    auto timeOf = [iterations](auto &&f) {
        const auto start = Clock::now();
        for (int i = 0; i < iterations; ++i)
            f();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / iterations;
    };
    timeOf(subject); // warm caches and allocators
    timeOf(baseline);
    Pair best{1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
        best.subjectNs = std::min(best.subjectNs, timeOf(subject));
        best.baselineNs = std::min(best.baselineNs, timeOf(baseline));
    }
    return best;
}

// Prints one comparison line and says whether the ratio is within the target.
inline bool report(const QString &what, const QString &baselineName, const Pair &pair, double target)
{
    const bool ok = pair.ratio() <= target;
    QTextStream(stdout) << what << QStringLiteral(": %1 us; ").arg(pair.subjectNs / 1000.0, 0, 'f', 2) << baselineName
                        << QStringLiteral(": %1 us; ratio %2 (target <= %3) %4\n")
                               .arg(pair.baselineNs / 1000.0, 0, 'f', 2)
                               .arg(pair.ratio(), 0, 'f', 2)
                               .arg(target, 0, 'f', 1)
                               .arg(ok ? QStringLiteral("ok") : QStringLiteral("OVER TARGET"));
    return ok;
}

} // namespace tandril::bench
