/*
 * Paints a single string in a colour fetched from a function at each paint, either elided to one
 * line or wrapped. setWrapping switches the size policy to height-for-width, so layouts call
 * heightForWidth, which measures the wrapped text with the same flags that paintEvent draws with.
 */
#include "presentation/widgets/text_line.h"

#include <QFontMetrics>
#include <QPainter>

namespace tandril {

TextLine::TextLine(const QString &text, const QFont &font, ColorFn color, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    // The font is set on the widget so that font() feeds both the metrics and the painter.
    setFont(font);
    // Fixed vertical policy: unwrapped, the widget is one line high; wrapped, its height comes
    // from heightForWidth.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setWrapping(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    // updateGeometry tells the layout that the hints have changed.
    updateGeometry();
}

void TextLine::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize TextLine::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // The 2 extra pixels of width keep rounding from eliding the full text at its preferred size.
    return {metrics.horizontalAdvance(m_text) + 2 + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
}

QSize TextLine::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // Unwrapped, the widget may shrink to just an ellipsis; wrapped, it may shrink to 40 pixels
    // and heightForWidth supplies the taller height.
    return {(m_wrap ? 40 : metrics.horizontalAdvance(QStringLiteral("…")) + 2) + m.left() + m.right(),
            metrics.height() + m.top() + m.bottom()};
}

int TextLine::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // The width is at least 1, so large margins cannot give an empty box; the height of 100000
    // keeps the bounding rect from being clipped.
    const QRect box(0, 0, qMax(1, width - m.left() - m.right()), 100000);
    return metrics.boundingRect(box, int(m_alignment) | Qt::TextWordWrap, m_text).height() + m.top() + m.bottom();
}

void TextLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The colour is asked for at every paint, so a theme switch shows on the next repaint.
    painter.setPen(m_color());
    painter.setFont(font());
    if (m_wrap) {
        painter.drawText(contentsRect(), int(m_alignment) | Qt::TextWordWrap, m_text);
        return;
    }
    const QRect box = contentsRect();
    // Unwrapped text wider than the box is cut with a trailing ellipsis.
    const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, box.width());
    painter.drawText(box, int(m_alignment), shown);
}

} // namespace tandril
