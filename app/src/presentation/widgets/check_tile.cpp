/*
 * A checkable button painted by hand as a full-width row, with a check box at the left, a title,
 * and an optional muted subtitle under the title. sizeHint measures both texts in the same fonts
 * that paintEvent draws them with. paintEvent reads the current theme's palette on each repaint. A
 * click anywhere on the row toggles the checked state, which QAbstractButton keeps.
 */
#include "presentation/widgets/check_tile.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/keyboard_focus.h"
#include "presentation/theme/typography.h"

#include <QPainter>
#include <QPainterPath>

namespace tandril {

CheckTile::CheckTile(const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), m_subtitle(subtitle)
{
    setText(title);
    setObjectName(title);
    // The object name and the accessible name are both the title, so the row is found by what it
    // says.
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The row stretches to its layout's width, while its height stays at what sizeHint gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CheckTile::sizeHint() const
{
    const int textWidth = QFontMetrics(appFont(15)).horizontalAdvance(text());
    const int subWidth = QFontMetrics(appFont(13)).horizontalAdvance(m_subtitle);
    // Width is the 60-pixel text start, plus the wider of the two lines, plus a 12-pixel end
    // margin. For example, a 100-pixel title over a 140-pixel subtitle gives 212. Height is 44 for
    // a title alone and 58 with a subtitle.
    return {60 + qMax(textWidth, subWidth) + 12, m_subtitle.isEmpty() ? 44 : 58};
}

void CheckTile::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hover and keyboard focus both draw a faint fill. Only hasKeyboardFocus adds the 1.5-pixel
    // primary outline.
    if (underMouse() || hasKeyboardFocus(this)) {
        painter.setPen(hasKeyboardFocus(this) ? QPen(p.primary, 1.5) : Qt::NoPen);
        painter.setBrush(withOpacity(p.onSurface, 0.05));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
    // The 20-pixel box sits at x 21 and is centred vertically. In a 58-pixel row its top is at 19.
    const QRectF box(21, height() / 2.0 - 10, 20, 20);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? p.primary : p.muted);
        painter.drawRoundedRect(box, 4, 4);
        // The tick runs from the box's left middle down near the bottom, then up to the top right,
        // in onPrimary over the primary fill.
        QPainterPath tick(QPointF(box.left() + 4.5, box.center().y()));
        tick.lineTo(box.left() + 8.5, box.bottom() - 5);
        tick.lineTo(box.right() - 4, box.top() + 5.5);
        painter.setPen(QPen(p.onPrimary, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(p.muted, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    }
    const int x = 60;
    painter.setPen(p.onSurface);
    painter.setFont(appFont(15));
    // Without a subtitle the title is centred in the full height and painting stops here.
    // Otherwise the title fills the band from 8 to 30 and the subtitle the band from 30 to 50.
    if (m_subtitle.isEmpty()) {
        painter.drawText(QRect(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        return;
    }
    painter.drawText(QRect(x, 8, width() - x - 8, 22), Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.setPen(p.muted);
    painter.setFont(appFont(13));
    painter.drawText(QRect(x, 30, width() - x - 8, 20), Qt::AlignVCenter | Qt::AlignLeft, m_subtitle);
}

} // namespace tandril
