#pragma once

#include "tandril/wire/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace tandril {

// One line of the transfer overlay: a copy of the core's latest report about one upload or download.
struct TransferRow
{
    QString id;
    QString filename;
    QString direction; // "upload"; anything else is a download
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0; // 0 or less while unknown
    QString state;         // "done", "error", or anything else while running
    std::optional<QString> error;

    static TransferRow fromDto(const records::TransferProgressDto &dto);

    bool isDone() const { return state == QLatin1String("done"); }
    bool isFailed() const { return state == QLatin1String("error"); }
    bool isUpload() const { return direction == QLatin1String("upload"); }
    // bytesDone / bytesTotal clamped to 0..1; -1 while the total is unknown.
    double fraction() const;
    // "Done", the error text (or "Error"), or the moved bytes (" / " the total when known).
    QString sizeLabel() const;
};

// "512 B", "1.5 KB", "3.0 MB".
QString sizeText(qint64 bytes);

// Folds one poll's reports into the rows: each report replaces its row in place or is appended, then finished
// rows that this poll did not report are dropped. Running rows stay even when not reported. Returns false, and
// leaves the rows alone, when nothing was reported and there were no rows: the overlay then need not redraw.
bool applyTransferReports(QList<TransferRow> &rows, const QList<records::TransferProgressDto> &reports);

} // namespace tandril
