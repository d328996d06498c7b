/*
 * A fixed-size square that paints one icon over its whole rect in the colour of its role. setIcon
 * also picks the outline or filled form, and both setters repaint.
 */
#include "presentation/widgets/icon_view.h"

#include <QPainter>

namespace tandril {

IconView::IconView(Icon icon, ColorRole role, int size, QWidget *parent) : QWidget(parent), m_icon(icon), m_role(role)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(Icon icon, bool filled)
{
    m_icon = icon;
    m_filled = filled;
    update();
}

void IconView::setRole(ColorRole role)
{
    m_role = role;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintIcon(painter, m_icon, rect(), colorFor(m_role), m_filled);
}

} // namespace tandril
