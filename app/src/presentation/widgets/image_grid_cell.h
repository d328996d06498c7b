#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tandril {

class ImageCache;

// A cell of the image grid: the image over the whole rounded cell and, along its bottom over a dark gradient,
// the expiry, pin and star marks and the time. Activating the cell opens its action sheet (the screen's doing).
class ImageGridCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Gap between neighbouring cells, split between the two.
    static constexpr int spacing = 6;

    ImageGridCell(ImageCache &images, QAbstractItemView *view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ImageCache &m_images;
    QAbstractItemView *m_view;
};

} // namespace tandril
