/*
 * A delegate that paints one grid cell from the HistoryRow behind the index. It draws the image
 * clipped to a rounded rect, then a dark gradient strip along the bottom with expiry, pin, star
 * and time. A focus ring and a recent badge follow. Images come from the shared ImageCache; an
 * item that is not a stored image passes an empty link with a dark grey colour.
 */
#include "presentation/widgets/image_grid_cell.h"

#include "application/history/item_rules.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/item_painting.h"
#include "presentation/widgets/recent_badge.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>

namespace tandril {

ImageGridCell::ImageGridCell(ImageCache &images, QAbstractItemView *view)
    : QStyledItemDelegate(view), m_images(images), m_view(view)
{}

QSize ImageGridCell::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The cell follows the list view's grid size, falling back to 160 square for other views.
    if (auto *list = qobject_cast<QListView *>(m_view))
        return list->gridSize();
    return {160, 160};
}

void ImageGridCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast assumes the view's model is a HistoryListModel.
    const HistoryRow &row = static_cast<const HistoryListModel *>(index.model())->row(index.row());
    const ClipboardItem &item = *row.item;
    // Each side is inset by 3 pixels, so neighbouring cells sit 6 apart.
    const QRectF cell = QRectF(option.rect).adjusted(spacing / 2.0, spacing / 2.0, -spacing / 2.0, -spacing / 2.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(cell, 12, 12);
    painter->setClipPath(shape);
    paintCoverImage(
        *painter, cell, m_images, isStoredImage(item) ? item.previewText : QString(), QColor(0x2B, 0x2B, 0x2E));

    // The strip along the bottom: expiry, then pin, star and the time.
    const qreal stripHeight = row.expiryLabel ? 52 : 34;
    const QRectF strip(cell.left(), cell.bottom() - stripHeight - 10, cell.width(), stripHeight + 10);
    QLinearGradient shade(strip.bottomLeft(), strip.topLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 140));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    painter->fillRect(strip, shade);
    // The first text line starts 4 pixels below the strip top; with a cell bottom of 154 and no
    // expiry, y is 124.
    qreal y = cell.bottom() - stripHeight + 4;
    if (row.expiryLabel) {
        paintIcon(*painter, Icon::clock, QRectF(cell.left() + 8, y + 2, 13, 13), accent::coral);
        painter->setPen(accent::coral);
        painter->setFont(appFont(11, QFont::Medium));
        painter->drawText(QRectF(cell.left() + 25, y, cell.width() - 30, 17), Qt::AlignVCenter, *row.expiryLabel);
        y += 18;
    }
    qreal x = cell.left() + 8;
    if (item.isPinned) {
        paintIcon(*painter, Icon::pin, QRectF(x, y + 4, 15, 15), Qt::white, true);
        // When a pin is shown, the star moves 19 pixels right to sit beside it.
        x += 19;
    }
    if (item.isFavorite)
        paintIcon(*painter, Icon::star, QRectF(x, y + 4, 15, 15), amber, true);
    painter->setPen(Qt::white);
    painter->setFont(appFont(11, QFont::Medium));
    painter->drawText(
        QRectF(cell.left(), y + 2, cell.width() - 8, 20), Qt::AlignVCenter | Qt::AlignRight, fmt(item.createdAt));

    // The ring is drawn only while the view itself has focus, so the current cell loses its ring
    // when focus leaves the view. Clipping is turned off so the 2-pixel ring is not cut by the
    // rounded clip.
    if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
        painter->setClipping(false);
        painter->setPen(QPen(AppTheme::current().primary, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(cell.adjusted(1, 1, -1, -1), 11, 11);
    }
    painter->setClipping(false);
    // The badge is painted unclipped so it can overlap the cell's top-right corner.
    if (row.isRecent)
        RecentBadge::paint(*painter, cell.topRight() + QPointF(-6, 6));
    // Restoring the painter undoes the clip, pen, font and render hints for the next cell.
    painter->restore();
}

} // namespace tandril
