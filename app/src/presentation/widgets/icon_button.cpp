/*
 * A 40-pixel round button painting one themed icon at 22 pixels in the middle. A faint onSurface
 * disc appears behind it while hovered, keyboard-focused or pressed. setIcon and setRole repaint
 * at once, and the colour is looked up from the role on each paint.
 */
#include "presentation/widgets/icon_button.h"

#include "presentation/theme/keyboard_focus.h"

#include <QPainter>

namespace tandril {

IconButton::IconButton(Icon icon, const QString &toolTip, QWidget *parent, ColorRole role)
    : QAbstractButton(parent), m_icon(icon), m_role(role)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void IconButton::setIcon(Icon icon)
{
    m_icon = icon;
    update();
}

void IconButton::setRole(ColorRole role)
{
    m_role = role;
    update();
}

void IconButton::enterEvent(QEnterEvent *event)
{
    // Hover is tracked here from enter and leave events, and the base handlers still run
    // afterwards.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette &p = AppTheme::current();
    if (m_hovered || hasKeyboardFocus(this) || isDown()) {
        painter.setPen(Qt::NoPen);
        // A press shows a stronger disc (0.12) than hover or focus (0.07). The 2-pixel inset keeps
        // the disc inside the widget.
        painter.setBrush(withOpacity(p.onSurface, isDown() ? 0.12 : 0.07));
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    // The glyph is centred: in the 40-pixel button it spans 9 to 31 on both axes.
    const QRectF glyph(QPointF(width() / 2.0 - 11, height() / 2.0 - 11), QSizeF(22, 22));
    QColor color = colorFor(m_role);
    // A disabled button draws its icon at 40 percent of its role colour.
    if (!isEnabled())
        color = withOpacity(color, 0.4);
    paintIcon(painter, m_icon, glyph, color);
}

} // namespace tandril
