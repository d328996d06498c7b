#pragma once

#include "application/history/transfer_rows.h"

#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace tandril {

class Clock;
class HistoryScreenCore;
class PeriodicTimer;

// A dark panel at the bottom of the history while images and files move to or from object storage: one line per
// transfer with its direction, name, progress and size, kept until the core stops reporting a finished one. It
// asks the core every 800 ms; with nothing to show it is hidden and takes no room.
class TransferOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds period{800};

    TransferOverlay(HistoryScreenCore &core, Clock &clock, QWidget *parent);
    ~TransferOverlay() override;

    // One poll; a failure of the core leaves the rows as they are.
    void _poll();

    const QList<TransferRow> &rows() const { return m_rows; }
    // How often a poll changed what the overlay shows.
    int redraws() const { return m_redraws; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void paintRow(QPainter &painter, const QRectF &line, const TransferRow &row) const;

    HistoryScreenCore &m_core;
    QList<TransferRow> m_rows;
    std::unique_ptr<PeriodicTimer> m_timer;
    QVariantAnimation *m_indeterminate;
    int m_redraws = 0;
};

} // namespace tandril
