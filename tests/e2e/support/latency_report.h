#pragma once

#include <QDir>
#include <QList>
#include <QString>

namespace tandril::e2e {

// "copy-to-other-device latency, WHAT, over N copies: median X ms, 95th percentile Y ms, ..." for the log and
// the benchmark notes.
QString latencyReport(QList<qint64> samplesMs, const char *what);

// Prints the last lines of every log file in the folder, for a failed run.
void printLogTails(const QDir &folder, int lines = 40);

} // namespace tandril::e2e
