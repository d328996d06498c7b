/*
 * Turns the core's transfer progress reports into overlay rows and keeps the row list current from
 * poll to poll. Each row works out its progress fraction and size text from its own byte counts
 * and state, and applyTransferReports merges each poll's reports into the list by id.
 */
#include "application/history/transfer_rows.h"

#include <QSet>

#include <algorithm>

namespace tandril {

TransferRow TransferRow::fromDto(const records::TransferProgressDto &dto)
{
    return TransferRow{.id = dto.id,
                       .filename = dto.filename,
                       .direction = dto.direction,
                       .bytesDone = dto.bytesDone,
                       .bytesTotal = dto.bytesTotal,
                       .state = dto.state,
                       .error = dto.error};
}

double TransferRow::fraction() const
{
    // A total of 0 or less stands for "unknown". Returning -1 marks that case and also keeps the
    // division below from ever dividing by zero.
    if (bytesTotal <= 0)
        return -1;
    // Done bytes that run past the total still read as full: 1200 of 1000 gives 1.0.
    return std::clamp(double(bytesDone) / double(bytesTotal), 0.0, 1.0);
}

QString TransferRow::sizeLabel() const
{
    if (isDone())
        return QStringLiteral("Done");
    if (isFailed())
        return error.value_or(QStringLiteral("Error"));
    if (bytesTotal < 1)
        return sizeText(bytesDone);
    return sizeText(bytesDone) + QStringLiteral(" / ") + sizeText(bytesTotal);
}

QString sizeText(qint64 bytes)
{
    // Bytes are shown whole below 1024. Above that, one decimal is shown: 1536 gives "1.5 KB" and
    // 1048576 gives "1.0 MB". Megabytes are the largest unit.
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

bool applyTransferReports(QList<TransferRow> &rows, const QList<records::TransferProgressDto> &reports)
{
    // Empty reports with rows still present go on, so finished rows can be dropped below and true
    // is returned.
    if (reports.isEmpty() && rows.isEmpty())
        return false;
    QSet<QString> reported;
    for (const records::TransferProgressDto &report : reports) {
        reported.insert(report.id);
        const TransferRow row = TransferRow::fromDto(report);
        // Rows are matched by id with a linear search. When one poll reports the same id twice,
        // the later report overwrites the row that the earlier one appended.
        auto existing = std::find_if(rows.begin(), rows.end(), [&](const TransferRow &r) { return r.id == row.id; });
        if (existing != rows.end())
            *existing = row;
        else
            rows.append(row);
    }
    // Pruning runs after the merge, so a finished transfer reported in this poll stays visible
    // until a later poll leaves it out.
    rows.removeIf([&](const TransferRow &r) { return (r.isDone() || r.isFailed()) && !reported.contains(r.id); });
    return true;
}

} // namespace tandril
