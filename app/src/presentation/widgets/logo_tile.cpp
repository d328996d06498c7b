/*
 * Paints the application mark at a fixed square size: a coral rounded tile whose corner radius is
 * a quarter of the side, with a white clipboard glyph 36/64 of the side, so 36 px and 14 px in at
 * the default 64.
 */
#include "presentation/widgets/logo_tile.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/icons.h"

#include <QPainter>

namespace tandril {

LogoTile::LogoTile(int size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
}

void LogoTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent::coral);
    painter.drawRoundedRect(QRectF(rect()), width() / 4.0, height() / 4.0);
    const qreal glyph = width() * 36.0 / 64.0;
    paintIcon(
        painter, Icon::clipboard, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), Qt::white, true);
}

} // namespace tandril
