/*
 * A checkable pill-shaped button painted by hand. sizeHint fits it to its label. paintEvent draws
 * the stadium outline and fill, then a hover or focus wash, then the centred label. The checked
 * state changes the border, the fill and the label's weight.
 */
#include "presentation/widgets/chip.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/keyboard_focus.h"
#include "presentation/theme/typography.h"

#include <QFontMetrics>
#include <QPainter>

namespace tandril {

Chip::Chip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setObjectName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Chip::sizeHint() const
{
    const QFontMetrics metrics(appFont(13, QFont::Medium));
    // The label is measured at 13 points, medium weight, with 16 pixels of padding on each side.
    // The height is fixed at 32, so the end radius comes to 16.
    return {metrics.horizontalAdvance(text()) + 32, 32};
}

void Chip::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel puts the 1-pixel pen on pixel centres, so the border is not cut
    // off at the widget's edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes both ends full semicircles.
    const qreal r = shape.height() / 2;
    painter.setPen(QPen(isChecked() ? withOpacity(p.primary, 0.55) : p.hairline, 1.0));
    painter.setBrush(isChecked() ? p.selectedChip : p.glassFill);
    painter.drawRoundedRect(shape, r, r);
    if (underMouse() || hasKeyboardFocus(this)) {
        painter.setPen(hasKeyboardFocus(this) ? QPen(p.primary, 1.5) : Qt::NoPen);
        painter.setBrush(withOpacity(p.onSurface, 0.05));
        painter.drawRoundedRect(shape, r, r);
    }
    painter.setPen(isEnabled() ? p.onSurface : p.muted);
    // With no check mark, selection shows through the heavier DemiBold weight, together with the
    // tinted fill.
    painter.setFont(appFont(13, isChecked() ? QFont::DemiBold : QFont::Medium));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tandril
