/*
 * A list delegate that measures and paints each history row as a glass card. sizeHint and paint
 * both read the row from the HistoryListModel behind the index. Stored images go to ImageTile, and
 * every other item is painted by paintTextRow. The last row gets endSpace below its card. Text-row
 * heights are cached in m_heights for the viewport width they were measured at. Image heights are
 * recomputed each time from the ImageCache status, because they change once an image is ready.
 * Measuring and painting share the same margin, padding and text-start constants, so the two
 * agree.
 */
#include "presentation/widgets/clipboard_item_tile.h"

#include "application/history/item_rules.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/typography.h"
#include "presentation/widgets/history_list_model.h"
#include "presentation/widgets/image_cache.h"
#include "presentation/widgets/item_painting.h"
#include "presentation/widgets/recent_badge.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace tandril {

namespace {

// marginX and marginY are the gap between the row's rectangle and the card. padX and padY are the
// padding inside the card. textLeft is where the text starts within the card.
constexpr int marginX = 12;
constexpr int marginY = 5;
constexpr int padX = 16;
constexpr int padY = 12;
constexpr int textLeft = 56;
constexpr int subtitleHeight = 18;
constexpr int expiryHeight = 20;
constexpr int cardRadius = 16;

QFont titleFont()
{
    return appFont(15, QFont::Medium);
}

const HistoryRow &rowAt(const QModelIndex &index)
{
    // The index must come from a HistoryListModel: static_cast performs no check.
    return static_cast<const HistoryListModel *>(index.model())->row(index.row());
}

int trailingWidth(const HistoryRow &row)
{
    // The space kept at the right for marks is 22 pixels per mark, so pinned and favourite
    // together take 44. This matches the step that paintMarks uses.
    return (row.item->isPinned ? 22 : 0) + (row.item->isFavorite ? 22 : 0);
}

void paintExpiry(QPainter &painter, QPointF topLeft, const QString &label)
{
    paintIcon(painter, Icon::clock, QRectF(topLeft + QPointF(0, 2), QSizeF(14, 14)), accent::coral);
    painter.setPen(accent::coral);
    painter.setFont(appFont(12, QFont::Medium));
    // The label starts 19 pixels right of the 14-pixel clock icon, in a 300-pixel-wide box.
    painter.drawText(QRectF(topLeft + QPointF(19, 0), QSizeF(300, 18)), Qt::AlignVCenter | Qt::AlignLeft, label);
}

void paintMarks(QPainter &painter, QPointF topLeft, const ClipboardItem &item, const QColor &pinColor)
{
    qreal x = topLeft.x();
    // The pin comes first. The star moves 22 pixels right only when the pin is there.
    if (item.isPinned) {
        paintIcon(painter, Icon::pin, QRectF(x, topLeft.y(), 18, 18), pinColor, true);
        x += 22;
    }
    if (item.isFavorite)
        paintIcon(painter, Icon::star, QRectF(x, topLeft.y(), 18, 18), amber, true);
}

} // namespace

void paintGlassCard(QPainter &painter, const QRectF &card, qreal radius, bool highlighted)
{
    const Palette &p = AppTheme::current();
    painter.setPen(QPen(highlighted ? withOpacity(p.primary, 0.8) : p.hairline, highlighted ? 1.5 : 1.0));
    painter.setBrush(p.glassFill);
    // The half-pixel inset keeps the border's pen inside the card.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

ClipboardItemTile::ClipboardItemTile(ImageCache &images, QAbstractItemView *view)
    : QStyledItemDelegate(view), m_images(images), m_view(view)
{}

int ClipboardItemTile::width() const
{
    // Rows take the viewport's width, read from the view rather than from the style option.
    return m_view->viewport()->width();
}

QString ClipboardItemTile::titleOf(const HistoryRow &row)
{
    if (isFileItem(*row.item))
        return fileNameOf(row.item->previewText);
    return row.item->previewText.isEmpty() ? QStringLiteral("(empty)") : row.item->previewText;
}

QString ClipboardItemTile::subtitleOf(const HistoryRow &row)
{
    const QString date = formatDate(row.item->createdAt);
    return row.originLabel.isEmpty() ? date : row.originLabel + QStringLiteral(" · ") + date;
}

int ClipboardItemTile::textRowHeight(const HistoryRow &row) const
{
    // For example, a 400-pixel viewport with no marks leaves 400 − 24 − 56 − 16 = 304 pixels.
    // Widths below 40 are raised to 40, and the title is capped at two lines.
    const qreal textWidth = width() - 2 * marginX - textLeft - padX - trailingWidth(row);
    const int lines = lineCount(titleOf(row), titleFont(), qMax<qreal>(40, textWidth), 2);
    const int titleHeight = lines * QFontMetrics(titleFont()).lineSpacing();
    // For example, two title lines at 20-pixel spacing plus an expiry line give 10 + 24 + 40 + 2 +
    // 18 + 20 = 114.
    return 2 * marginY + 2 * padY + titleHeight + 2 + subtitleHeight + (row.expiryLabel ? expiryHeight : 0);
}

QSize ClipboardItemTile::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const HistoryRow &row = rowAt(index);
    const bool last = index.row() == index.model()->rowCount() - 1;
    // A new width changes the wrapping, so every cached height is dropped. The cache is also
    // cleared once it passes 5000 entries, which keeps it bounded.
    if (m_measuredWidth != width() || m_heights.size() > 5000) {
        m_heights.clear();
        m_measuredWidth = width();
    }
    int height = 0;
    if (isStoredImage(*row.item)) {
        height = ImageTile::height(row, m_images);
    } else {
        // The key is the id plus one character for each flag that changes the height. For example,
        // "abc" pinned, not a favourite, with an expiry gives "abcp-e".
        const QString key = row.item->id + QLatin1Char(row.item->isPinned ? 'p' : '-') +
                            QLatin1Char(row.item->isFavorite ? 'f' : '-') + QLatin1Char(row.expiryLabel ? 'e' : '-');
        auto known = m_heights.constFind(key);
        // On a miss the row is measured, and the value is read back through the iterator that
        // insert returns.
        height = known != m_heights.constEnd() ? *known : *m_heights.insert(key, textRowHeight(row));
    }
    // Only the last row gets endSpace, and paint takes the same amount off its card, so the card
    // keeps its usual height.
    return {width(), height + (last ? endSpace : 0)};
}

void ClipboardItemTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const HistoryRow &row = rowAt(index);
    const bool last = index.row() == index.model()->rowCount() - 1;
    // The card is the row's rectangle minus the margins. For the last row, endSpace is also taken
    // off the bottom, leaving empty room under the card.
    const QRectF card = QRectF(option.rect).adjusted(marginX, marginY, -marginX, -marginY - (last ? endSpace : 0));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The focus outline appears only when the item has focus and the view itself has focus too.
    const bool highlighted = (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
    paintGlassCard(*painter, card, cardRadius, highlighted);
    if (isStoredImage(*row.item))
        ImageTile::paint(*painter, card, row, m_images);
    else
        paintTextRow(*painter, card, row);
    // The hover wash is drawn after the content, so it tints over the text and the image.
    if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(AppTheme::current().onSurface, 0.04));
        painter->drawRoundedRect(card, cardRadius, cardRadius);
    }
    if (row.isRecent)
        RecentBadge::paint(*painter, card.topRight() + QPointF(-10, -3));
    // This restore pairs with the save above, so the painter goes back to the view in the state it
    // was received.
    painter->restore();
}

void ClipboardItemTile::paintTextRow(QPainter &painter, const QRectF &card, const HistoryRow &row) const
{
    const Palette &p = AppTheme::current();
    const ClipboardItem &item = *row.item;
    const int trailing = trailingWidth(row);
    // The 24-pixel type icon is centred vertically, padX in from the card's left edge.
    paintIcon(
        painter, iconForType(item.contentType), QRectF(card.left() + padX, card.center().y() - 12, 24, 24), p.muted);

    const QRectF text(
        card.left() + textLeft, card.top() + padY, card.width() - textLeft - padX - trailing, card.height() - 2 * padY);
    const int lines = lineCount(titleOf(row), titleFont(), text.width(), 2);
    const int titleHeight = lines * QFontMetrics(titleFont()).lineSpacing();
    painter.setPen(p.onSurface);
    paintLines(painter, QRectF(text.left(), text.top(), text.width(), titleHeight), titleOf(row), titleFont(), 2);

    painter.setPen(p.muted);
    painter.setFont(appFont(12));
    const QRectF subtitle(text.left(), text.top() + titleHeight + 2, text.width(), subtitleHeight);
    painter.drawText(subtitle,
                     Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(appFont(12)).elidedText(subtitleOf(row), Qt::ElideRight, int(text.width())));
    if (row.expiryLabel)
        paintExpiry(painter, QPointF(text.left(), subtitle.bottom() + 2), *row.expiryLabel);
    if (trailing > 0)
        paintMarks(painter, QPointF(card.right() - padX - trailing + 4, card.center().y() - 9), item, p.muted);
}

int ImageTile::height(const HistoryRow &row, ImageCache &images)
{
    const bool shown = images.status(row.item->previewText) == ImageCache::Status::ready;
    // For example, a ready image with an expiry gives 10 + 180 + 36 + 22 + 4 = 252. An image that
    // is not ready and has no expiry gives 10 + 80 + 36 + 4 = 130.
    return 2 * marginY + (shown ? 180 : 80) + 36 + (row.expiryLabel ? 22 : 0) + 4;
}

void ImageTile::paint(QPainter &painter, const QRectF &card, const HistoryRow &row, ImageCache &images)
{
    const Palette &p = AppTheme::current();
    const ClipboardItem &item = *row.item;
    const bool shown = images.status(item.previewText) == ImageCache::Status::ready;
    // The picture is inset by 1 pixel so it stays inside the card's border.
    const QRectF picture(card.left() + 1, card.top() + 1, card.width() - 2, shown ? 180 : 80);

    // Only the top corners are rounded: clip to the card's shape above the information line.
    QPainterPath clip;
    // The radius is reduced by one to match the 1-pixel inset.
    clip.addRoundedRect(card.adjusted(1, 1, -1, -1), cardRadius - 1, cardRadius - 1);
    painter.save();
    painter.setClipPath(clip);
    paintCoverImage(painter, picture, images, item.previewText, withOpacity(p.onSurface, 0.04));
    painter.restore();

    // The information line starts 9 pixels below the picture, after a 26-pixel slot for the image
    // icon.
    qreal y = picture.bottom() + 9;
    qreal x = card.left() + 14;
    paintIcon(painter, Icon::image, QRectF(x, y, 18, 18), p.muted);
    x += 26;
    // The right side keeps room for the marks plus 26 pixels for the "more" icon.
    const int marks = (item.isPinned ? 22 : 0) + (item.isFavorite ? 22 : 0) + 26;
    painter.setPen(p.muted);
    painter.setFont(appFont(12));
    // The subtitle's width runs from after the image icon up to where the marks begin.
    const qreal textWidth = card.right() - 14 - marks - x;
    painter.drawText(
        QRectF(x, y, textWidth, 18),
        Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(appFont(12)).elidedText(ClipboardItemTile::subtitleOf(row), Qt::ElideRight, int(textWidth)));
    paintMarks(painter, QPointF(card.right() - 14 - marks + 4, y), item, p.muted);
    // The 20-pixel "more" icon sits 14 pixels in from the card's right edge.
    paintIcon(painter, Icon::more, QRectF(card.right() - 14 - 20, y - 1, 20, 20), p.muted);
    if (row.expiryLabel)
        paintExpiry(painter, QPointF(card.left() + 14, y + 26), *row.expiryLabel);
}

} // namespace tandril
