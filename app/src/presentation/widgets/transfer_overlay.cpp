/*
 * Shows a dark panel above the bottom of its parent that lists file transfers, one 40-pixel row
 * each, with an icon, name, progress bar and size. A periodic clock callback polls the history
 * core for transfer reports and merges them into m_rows through applyTransferReports. When that
 * reports a change, it resizes the panel and repaints. A looping animation drives a sliding bar
 * for running rows whose fraction is negative, and stops when no such row remains. The panel hides
 * itself when there are no rows and lets mouse events pass through.
 */
#include "presentation/widgets/transfer_overlay.h"

#include "application/history/history_screen_core.h"
#include "infrastructure/time/clock.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/icons.h"
#include "presentation/theme/typography.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace tandril {

namespace {

constexpr int rowHeight = 40;
constexpr int panelPadding = 10;
constexpr int floatingButtonsWidth = 76;
const QColor doneGreen = QColor::fromRgba(0xFF34C759u);
const QColor failedRed = QColor::fromRgba(0xFFE53935u);

} // namespace

TransferOverlay::TransferOverlay(HistoryScreenCore &core, Clock &clock, QWidget *parent)
    : QWidget(parent), m_core(core), m_indeterminate(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("transferOverlay"));
    // Clicks reach the widgets underneath, since the overlay only shows status.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until a poll yields rows.
    hide();
    m_indeterminate->setStartValue(0.0);
    m_indeterminate->setEndValue(1.0);
    m_indeterminate->setDuration(1400);
    m_indeterminate->setLoopCount(-1);
    connect(m_indeterminate, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Parent resizes are caught so the panel can be placed again.
    parent->installEventFilter(this);
    // The callback holds a QPointer rather than this, so a tick after destruction sees null and
    // skips _poll.
    QPointer<TransferOverlay> self(this);
    m_timer = clock.startPeriodic(period, [self] {
        if (self)
            self->_poll();
    });
}

TransferOverlay::~TransferOverlay() = default;

void TransferOverlay::_poll()
{
    QList<records::TransferProgressDto> reports;
    try {
        // Any exception from the core drops this tick and leaves the rows unchanged.
        reports = m_core.getTransferEvents();
    } catch (...) {
        return; // the next tick tries again
    }
    // A false result means nothing changed, so there is no relayout or repaint.
    if (!applyTransferReports(m_rows, reports))
        return;
    // Counts the polls that led to a redraw.
    ++m_redraws;
    // A running row with a negative fraction has no known total and needs the sliding bar.
    const bool indeterminate = std::any_of(m_rows.begin(), m_rows.end(), [](const TransferRow &r) {
        return !r.isDone() && !r.isFailed() && r.fraction() < 0;
    });
    // Started only when not already running, so the slide does not jump back to its start on each
    // poll.
    if (indeterminate && m_indeterminate->state() != QAbstractAnimation::Running)
        m_indeterminate->start();
    else if (!indeterminate)
        m_indeterminate->stop();
    place();
    update();
}

bool TransferOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void TransferOverlay::place()
{
    if (m_rows.isEmpty()) {
        hide();
        return;
    }
    const QWidget *host = parentWidget();
    // Padding at top and bottom, one rowHeight per row, plus 12 for the shadow: three rows give
    // 2*10 + 120 + 12 = 152.
    const int height = 2 * panelPadding + int(m_rows.size()) * rowHeight + 12;
    // The capture buttons stand at the bottom right; the panel ends before them so that neither hides the other.
    setGeometry(16, host->height() - 12 - height, host->width() - 32 - floatingButtonsWidth, height);
    // show and raise run at each placement, which keeps the panel above siblings added later.
    show();
    raise();
}

void TransferOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves 4 pixels at each side and 10 below for the shadow drawn under the panel.
    const QRectF panel = QRectF(rect()).adjusted(4, 2, -4, -10);
    // A soft shadow under the panel.
    for (int i = 1; i <= 4; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 18));
        // Four translucent rounded rects, each one step lower and wider, stack into a soft shadow.
        painter.drawRoundedRect(panel.translated(0, 1.5 * i).adjusted(-i, -i / 2.0, i, i / 2.0), 14 + i, 14 + i);
    }
    QColor fill = QColor::fromRgba(0xFF1E1E1Eu);
    fill.setAlphaF(0.92f);
    painter.setBrush(fill);
    painter.drawRoundedRect(panel, 14, 14);
    qreal y = panel.top() + panelPadding;
    for (const TransferRow &row : m_rows) {
        // Rows have a 14-pixel inner margin on each side and stack down from the top padding.
        paintRow(painter, QRectF(panel.left() + 14, y, panel.width() - 28, rowHeight), row);
        y += rowHeight;
    }
}

void TransferOverlay::paintRow(QPainter &painter, const QRectF &line, const TransferRow &row) const
{
    const qreal mid = line.center().y();
    Icon icon = row.isUpload() ? Icon::upload : Icon::download;
    QColor iconColor = accent::coral;
    QColor labelColor(255, 255, 255, 153);
    // Failure takes precedence over done, and in both cases the size label takes the icon's
    // colour.
    if (row.isFailed()) {
        icon = Icon::errorOutline;
        iconColor = labelColor = failedRed;
    } else if (row.isDone()) {
        icon = Icon::checkCircle;
        iconColor = labelColor = doneGreen;
    }
    paintIcon(painter, icon, QRectF(line.left(), mid - 9, 18, 18), iconColor);

    const QString size = row.sizeLabel();
    const QFont small = appFont(12);
    const qreal sizeWidth = QFontMetricsF(small).horizontalAdvance(size) + 4;
    const bool running = !row.isDone() && !row.isFailed();
    // Finished rows draw no bar, which leaves the space to the name; a running row's bar is a
    // third of the row, at most 200.
    const qreal barWidth = running ? qMin<qreal>(200, line.width() / 3) : 0;
    const qreal nameLeft = line.left() + 28;
    // Leaves room on the right for the size label, a 12-pixel gap and, while running, the bar plus
    // 16. A running 600-wide row with a 60-pixel size gives 600 - 60 - 216 - 12 - 28 = 284.
    const qreal nameWidth = line.right() - sizeWidth - (running ? barWidth + 16 : 0) - 12 - nameLeft;
    painter.setPen(Qt::white);
    painter.setFont(appFont(13, QFont::Medium));
    painter.drawText(QRectF(nameLeft, line.top(), nameWidth, line.height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(row.filename, Qt::ElideRight, int(nameWidth)));
    if (running) {
        // The bar ends 12 pixels before the size label and is 4 high, centred on the row.
        const QRectF track(line.right() - sizeWidth - 12 - barWidth, mid - 2, barWidth, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 61));
        painter.drawRoundedRect(track, 3, 3);
        painter.setBrush(accent::coral);
        const double fraction = row.fraction();
        // A non-negative fraction is drawn as the filled share of the track; a negative one means
        // the total is unknown.
        if (fraction >= 0) {
            painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, 4), 3, 3);
        } else {
            const double t = m_indeterminate->currentValue().toDouble();
            // At t 0 the 40%-wide segment starts 0.4 widths left of the track, and at t 1 it
            // starts at the track's right end, so it slides fully in and out; intersected clips it
            // to the track.
            const qreal start = track.left() + (t * 1.4 - 0.4) * track.width();
            const QRectF moving = QRectF(start, track.top(), track.width() * 0.4, 4).intersected(track);
            painter.drawRoundedRect(moving, 3, 3);
        }
    }
    painter.setPen(labelColor);
    painter.setFont(small);
    // The size label is right-aligned in its measured width, which has 4 pixels of slack.
    painter.drawText(QRectF(line.right() - sizeWidth, line.top(), sizeWidth, line.height()),
                     Qt::AlignVCenter | Qt::AlignRight,
                     size);
}

} // namespace tandril
