#pragma once

#include <QHash>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tandril {

class ImageCache;
struct HistoryRow;

// A row of the history list, painted from a HistoryListModel row: a glass card with the type's icon, the text (or
// a file's name) on up to two lines, where it came from and when, its expiry, and pin and star marks; a stored
// image is shown as an ImageTile instead. Activating the row opens its action sheet (the screen's doing).
class ClipboardItemTile : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Room below the last row, so that the capture buttons do not cover it.
    static constexpr int endSpace = 80;

    ClipboardItemTile(ImageCache &images, QAbstractItemView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The title a row shows: a file's name, the text, or "(empty)".
    static QString titleOf(const HistoryRow &row);
    // "origin · date", or only the date without an origin.
    static QString subtitleOf(const HistoryRow &row);

private:
    int width() const;
    int textRowHeight(const HistoryRow &row) const;
    void paintTextRow(QPainter &painter, const QRectF &card, const HistoryRow &row) const;

    ImageCache &m_images;
    QAbstractItemView *m_view;
    // Row heights by what decides them, for the width they were measured at: a list of 1,000 rows is laid out
    // again whenever rows come or go, and measuring text is the costly part.
    mutable QHash<QString, int> m_heights;
    mutable int m_measuredWidth = -1;
};

// The card of a stored image in the list: the image 180 pixels high across the card (a spinner or the broken
// image in an 80-pixel box until it is there), then a line with where it came from and when, pin, star and a
// "more" mark, then its expiry.
struct ImageTile
{
    static int height(const HistoryRow &row, ImageCache &images);
    static void paint(QPainter &painter, const QRectF &card, const HistoryRow &row, ImageCache &images);
};

// Paints a frosted card in the current theme's glass colours.
void paintGlassCard(QPainter &painter, const QRectF &card, qreal radius, bool highlighted);

} // namespace tandril
