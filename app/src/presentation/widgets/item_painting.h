#pragma once

#include "presentation/theme/icons.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tandril {

class ImageCache;

// Pieces the history's rows and cells paint with.

// The icon of a content type: image, link, attach file, code for HTML and rich text, paste for anything else.
Icon iconForType(const QString &contentType);

inline const QColor amber = QColor::fromRgba(0xFFFFC107u);

// Text wrapped into at most maxLines lines, the last cut with an ellipsis. lineCount gives how many it takes.
int lineCount(const QString &text, const QFont &font, qreal width, int maxLines);
void paintLines(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int maxLines);

// The link's image scaled to cover rect (cropped to it), or while it loads a spinner, or if it failed (or there is
// no link) the broken-image icon, both over the given backdrop.
void paintCoverImage(
    QPainter &painter, const QRectF &rect, ImageCache &images, const QString &url, const QColor &backdrop);

// A still progress arc in the accent colour.
void paintSpinner(QPainter &painter, const QPointF &centre, qreal radius, const QColor &color);

} // namespace tandril
