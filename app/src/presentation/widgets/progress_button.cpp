/*
 * Draws a push button whose rounded fill, focus ring and label are painted by hand, and which
 * replaces the label with a rotating arc while busy. setBusy disables the button and starts or
 * stops a looping animation whose value changes only trigger repaints. paintEvent reads that
 * animation's current value as the spinner's phase and passes it to paintSpinner, which
 * ProgressIndicator also uses.
 */
#include "presentation/widgets/progress_button.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/keyboard_focus.h"
#include "presentation/theme/typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tandril {

ProgressButton::ProgressButton(const QString &text, QColor fill, QWidget *parent)
    : QPushButton(text, parent), m_fill(fill), m_spin(new QVariantAnimation(this))
{
    setObjectName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    // One turn of the spinner takes 1100 ms; a loop count of -1 repeats it until setBusy(false)
    // stops it.
    m_spin->setDuration(1100);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize ProgressButton::sizeHint() const
{
    // Height 54 is 16 pixels above and below a 22-pixel line; width 200 is only the preferred
    // size, since the horizontal policy is Expanding.
    return {200, 16 + 22 + 16};
}

void ProgressButton::setBusy(bool busy)
{
    // Repeating the current state returns early, so the animation is not restarted from phase 0.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Disabling while busy blocks further clicks; paintEvent tells this apart from a plainly
    // disabled button by m_busy.
    setEnabled(!busy);
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void ProgressButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_fill;
    // Order matters: busy keeps a 75% fill even though the button is disabled, and only a button
    // that is disabled and not busy gets the faint theme fill. Pressed darkens by 8%; hover or
    // keyboard focus lightens by 7%.
    if (!isEnabled() && !m_busy)
        fill = withOpacity(AppTheme::current().onSurface, 0.12);
    else if (m_busy)
        fill = withOpacity(m_fill, 0.75);
    else if (isDown())
        fill = m_fill.darker(108);
    else if (underMouse() || hasKeyboardFocus(this))
        fill = m_fill.lighter(107);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    // The inner ring sits 2.5 pixels inside the edge with radius 8, so it follows the outer
    // corners of radius 10.
    if (hasKeyboardFocus(this) && !m_busy) {
        painter.setPen(QPen(withOpacity(Qt::white, 0.55), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 8, 8);
    }

    if (m_busy) {
        // A 20-pixel square centred in the button; on a 200x54 button its top left is (90, 17).
        const QRectF spinner(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
        paintSpinner(painter, spinner, Qt::white, 2.0, m_spin->currentValue().toReal());
        return;
    }
    painter.setPen(isEnabled() ? QColor(Qt::white) : withOpacity(AppTheme::current().onSurface, 0.38));
    painter.setFont(appFont(16, QFont::DemiBold));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void paintSpinner(QPainter &painter, const QRectF &rect, const QColor &color, qreal strokeWidth, qreal phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the stroke so the whole stroke stays inside rect.
    const QRectF arc = rect.adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    // Qt arc angles are in sixteenths of a degree, and negating the phase turns the arc clockwise.
    // Phase 0.25 gives start -1440, which is a quarter turn.
    const int start = int(-phase * 360 * 16);
    // The arc always spans 110 degrees, whatever the phase.
    painter.drawArc(arc, start, 110 * 16);
    painter.restore();
}

} // namespace tandril
