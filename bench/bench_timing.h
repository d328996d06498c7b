/*
 * Timing helpers for the benches: bestNanoseconds keeps the fastest of repeated runs of a body,
 * and printRatio prints that time against a baseline with a pass mark.
 */
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tandril::bench {

// Best time of several runs, in nanoseconds per run: the least disturbed measurement.
template <typename Body>
double bestNanoseconds(Body &&body, int runs = 30)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        best = std::min(best, double(timer.nsecsElapsed()));
    }
    return best;
}

inline void printRatio(const char *what, double measured, double baseline, double target)
{
    // A ratio equal to the target still passes; for example, 1.2 against a target of 1.5 prints
    // ok.
    const double ratio = measured / baseline;
    std::printf("%-60s %10.1f us vs %10.1f us  ratio %.2f (target <= %.1f) %s\n",
                what,
                measured / 1000,
                baseline / 1000,
                ratio,
                target,
                ratio <= target ? "ok" : "OVER");
}

} // namespace tandril::bench
