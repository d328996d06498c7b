/*
 * Draws a rounded primary-colour button with a soft shadow, a darker fill while pressed and a
 * light veil while hovered or keyboard-focused, with the icon centred on top. The constructor
 * fixes the widget to sizeHint, so the small flag settles all geometry once: 48 or 64 pixels
 * square. paintEvent reads the palette on every paint, so a theme switch shows on the next
 * repaint.
 */
#include "presentation/widgets/floating_action_button.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/keyboard_focus.h"

#include <QPainter>

namespace tandril {

FloatingActionButton::FloatingActionButton(Icon icon, const QString &toolTip, bool small, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_small(small)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setObjectName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

QSize FloatingActionButton::sizeHint() const
{
    // Room around the disc for its shadow.
    const int disc = m_small ? 40 : 56;
    return {disc + 8, disc + 8};
}

void FloatingActionButton::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The insets are 4 left and right, 3 top and 5 bottom. In the 64-pixel button this leaves a
    // 56-pixel disc sitting 1 pixel above centre, so the shadow drawn 2 pixels lower shows along
    // the bottom.
    const QRectF disc = QRectF(rect()).adjusted(4, 3, -4, -5);
    const qreal r = m_small ? 12 : 16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(disc.translated(0, 2), r, r);
    painter.setBrush(isDown() ? p.primary.darker(115) : p.primary);
    painter.drawRoundedRect(disc, r, r);
    // The veil is painted over the fill rather than replacing it, so a pressed and hovered button
    // stays darker than a hovered one.
    if (underMouse() || hasKeyboardFocus(this)) {
        painter.setBrush(withOpacity(p.onPrimary, 0.12));
        painter.drawRoundedRect(disc, r, r);
    }
    const qreal glyph = m_small ? 20 : 24;
    paintIcon(
        painter, m_icon, QRectF(disc.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), p.onPrimary);
}

} // namespace tandril
