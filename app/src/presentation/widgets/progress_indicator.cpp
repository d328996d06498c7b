/*
 * Shows a 36-pixel spinner that animates only while visible. showEvent starts a looping 1100 ms
 * animation and hideEvent stops it. Each value change repaints through the shared paintSpinner,
 * drawn in the theme's primary colour.
 */
#include "presentation/widgets/progress_indicator.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/progress_button.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tandril {

ProgressIndicator::ProgressIndicator(QWidget *parent) : QWidget(parent), m_spin(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(1100);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void ProgressIndicator::hideEvent(QHideEvent *event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

void ProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // When the animation is stopped the phase is 0, so the arc rests at its starting angle rather
    // than at a stale value.
    const qreal phase = m_spin->state() == QAbstractAnimation::Running ? m_spin->currentValue().toReal() : 0.0;
    // Inset by 3 so the 3.5-pixel stroke fits inside the 36-pixel square.
    paintSpinner(painter, QRectF(rect()).adjusted(3, 3, -3, -3), AppTheme::current().primary, 3.5, phase);
}

} // namespace tandril
