#include "presentation/widgets/text_line.h"

#include <QFontMetrics>
#include <QPainter>

namespace tandril {

TextLine::TextLine(const QString &text, const QFont &font, ColorFn color, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setWrapping(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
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
    return {metrics.horizontalAdvance(m_text) + 2, metrics.height()};
}

QSize TextLine::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {m_wrap ? 40 : metrics.horizontalAdvance(QStringLiteral("…")) + 2, metrics.height()};
}

int TextLine::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    return metrics.boundingRect(QRect(0, 0, width, 100000), int(m_alignment) | Qt::TextWordWrap, m_text).height();
}

void TextLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color());
    painter.setFont(font());
    if (m_wrap) {
        painter.drawText(rect(), int(m_alignment) | Qt::TextWordWrap, m_text);
        return;
    }
    const QString shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), int(m_alignment), shown);
}

} // namespace tandril
