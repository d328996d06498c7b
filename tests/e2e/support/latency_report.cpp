/*
 * Summarises copy latencies as one line of text with the median, the nearest-rank 95th percentile,
 * the minimum and the maximum, and prints the ends of log files after a failed run. The samples
 * arrive by value and are sorted once, so the percentile, the first and the last entry all read
 * straight off the sorted list.
 */
#include "support/latency_report.h"

#include <QDirIterator>
#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace tandril::e2e {

namespace {

// The nearest-rank percentile of sorted samples.
qint64 percentile(const QList<qint64> &sorted, double p)
{
    // Nearest rank: with 10 samples and p = 95, ceil(9.5) = 10, so index 9, the largest sample.
    const auto rank = qsizetype(std::ceil(p / 100.0 * double(sorted.size())));
    // The clamp keeps p = 0 at index 0 instead of -1.
    return sorted[std::clamp<qsizetype>(rank - 1, 0, sorted.size() - 1)];
}

} // namespace

QString latencyReport(QList<qint64> samplesMs, const char *what)
{
    if (samplesMs.isEmpty())
        return QStringLiteral("copy-to-other-device latency %1: no samples").arg(QLatin1StringView(what));
    std::sort(samplesMs.begin(), samplesMs.end());
    const qsizetype n = samplesMs.size();
    // Even counts average the two middle samples: with n = 4, indices 1 and 2.
    const double median =
        n % 2 ? double(samplesMs[n / 2]) : (double(samplesMs[n / 2 - 1]) + double(samplesMs[n / 2])) / 2.0;
    return QStringLiteral("copy-to-other-device latency %1, over %2 copies: median %3 ms, 95th percentile %4 ms, "
                          "min %5 ms, max %6 ms (target: median under 1500 ms)")
        .arg(QLatin1StringView(what))
        .arg(n)
        .arg(median, 0, 'f', 0)
        .arg(percentile(samplesMs, 95))
        .arg(samplesMs.first())
        .arg(samplesMs.last());
}

void printLogTails(const QDir &folder, int lines)
{
    QDirIterator it(folder.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> all = file.readAll().split('\n');
        qInfo().noquote() << "----- last lines of" << file.fileName();
        // A file ending in a newline splits into a last empty entry, which counts as one of the
        // printed lines.
        for (qsizetype i = std::max<qsizetype>(0, all.size() - lines); i < all.size(); ++i)
            qInfo().noquote() << QString::fromUtf8(all[i]);
    }
}

} // namespace tandril::e2e
