/*
 * Measures and paints a badge with a fixed text. size and paint share one font, so the painted
 * text fits the measured box.
 */
#include "presentation/widgets/recent_badge.h"

#include "presentation/theme/palette.h"
#include "presentation/theme/typography.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tandril {

namespace {

const QString badgeText = QStringLiteral("Recently added!");

QFont badgeFont()
{
    return appFont(10, QFont::Bold);
}

} // namespace

QSizeF RecentBadge::size()
{
    // Width is the text advance plus 8 pixels on each side; height is fixed at 20, so radius 10
    // makes both ends fully round.
    return {QFontMetricsF(badgeFont()).horizontalAdvance(badgeText) + 16, 20};
}

QRectF RecentBadge::paint(QPainter &painter, QPointF topRight)
{
    const QSizeF s = size();
    // The box grows leftward and downward from topRight.
    const QRectF box(topRight - QPointF(s.width(), 0), s);
    // save and restore leave the caller's pen, brush, font and hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent::coral);
    painter.drawRoundedRect(box, 10, 10);
    painter.setPen(Qt::white);
    painter.setFont(badgeFont());
    painter.drawText(box, Qt::AlignCenter, badgeText);
    painter.restore();
    return box;
}

} // namespace tandril
