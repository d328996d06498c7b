/*
 * Paints a rounded card with the theme's glass fill and hairline border, reading the palette at
 * every paint.
 */
#include "presentation/widgets/glass_card.h"

#include "presentation/theme/app_theme.h"

#include <QPainter>

namespace tandril {

GlassCard::GlassCard(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void GlassCard::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.hairline, 1.0));
    painter.setBrush(p.glassFill);
    // The half-pixel inset puts the 1-pixel pen on whole pixels, so the border stays sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace tandril
