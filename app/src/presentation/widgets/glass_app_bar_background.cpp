/*
 * Keeps a blurred snapshot of the backdrop region under the bar and paints it scaled back up
 * beneath the theme tint. Backdrop resize and show, seen through an event filter, and changes to
 * its vertical scroll bar all call backdropChanged. That restarts a 16 ms single-shot timer, and
 * only its timeout runs refresh to grab, downscale and blur, so a burst of changes costs one blur.
 */
#include "presentation/widgets/glass_app_bar_background.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/blur.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

namespace tandril {

namespace {
// The blur runs on a quarter-size copy: a sigma of 6 there is a sigma of 24 at full size, at a sixteenth of the cost.
constexpr int downscale = 4;
} // namespace

GlassAppBarBackground::GlassAppBarBackground(QWidget *backdrop, QWidget *parent) : QWidget(parent), m_backdrop(backdrop)
{
    // Clicks pass through this fill to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(16);
    connect(&m_coalesce, &QTimer::timeout, this, &GlassAppBarBackground::refresh);
    if (backdrop) {
        backdrop->installEventFilter(this);
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(backdrop))
            connect(
                scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &GlassAppBarBackground::backdropChanged);
    }
}

QColor GlassAppBarBackground::tint() const
{
    return QColor::fromRgba(AppTheme::current().isDark ? 0xCC0B0C14u : 0xCCF0F1F8u);
}

void GlassAppBarBackground::backdropChanged()
{
    m_coalesce.start();
}

bool GlassAppBarBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_backdrop && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        backdropChanged();
    return QWidget::eventFilter(watched, event);
}

void GlassAppBarBackground::refresh()
{
    // Skips when the backdrop is gone, when a refresh is already under way, or when the bar has no
    // area to fill.
    if (!m_backdrop || m_refreshing || width() <= 0 || height() <= 0)
        return;
    m_refreshing = true;
    // Take a margin around the bar so the blur pulls in content from beyond its edges, as a real backdrop would.
    const int margin = int(blurSigma * 2);
    // The bar's position is mapped from its parent into backdrop coordinates, and only the bottom
    // edge is extended. A 400×56 bar at the top therefore grabs 400×104, clipped to the backdrop's
    // own rect.
    const QRect under = QRect(m_backdrop->mapFrom(parentWidget(), pos()), size()).adjusted(0, 0, 0, margin);
    const QRect source = under.intersected(m_backdrop->rect());
    QImage captured = m_backdrop->grab(source).toImage();
    // qMax keeps very small grabs from scaling to zero pixels. For example, 400×104 becomes
    // 100×26.
    captured = captured.scaled(qMax(1, captured.width() / downscale),
                               qMax(1, captured.height() / downscale),
                               Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    // The blur uses sigma 24 / 4 = 6 at quarter size.
    m_blurred = gaussianBlur(captured, blurSigma / downscale);
    m_refreshing = false;
    update();
}

void GlassAppBarBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_blurred.isNull()) {
        // The image is anchored at the top-left and drawn at four times its size, so the part
        // grabbed below the bar falls outside the widget and is cut off.
        painter.drawImage(QRectF(0, 0, m_blurred.width() * downscale, m_blurred.height() * downscale), m_blurred);
    }
    // The tint is painted even before the first blur arrives.
    painter.fillRect(rect(), tint());
}

} // namespace tandril
