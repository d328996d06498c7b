#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;

namespace tandril {

// The "Recently added!" marker: small white bold letters on a rounded coral label.
struct RecentBadge
{
    static QSizeF size();
    // Paints the badge with its top right corner at topRight; returns where it went.
    static QRectF paint(QPainter &painter, QPointF topRight);
};

} // namespace tandril
