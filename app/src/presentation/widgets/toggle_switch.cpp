/*
 * Draws a checkable button as a track and a round knob, sliding the knob over 150 ms when the user
 * toggles it. Clicks pass through nextCheckState, which animates from the old position to the new
 * one. State set from code arrives through checkStateSet, which stops the animation and jumps.
 * paintEvent uses the animation's value while it runs and the checked state otherwise.
 */
#include "presentation/widgets/toggle_switch.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/keyboard_focus.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tandril {

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent), m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    m_slide->setDuration(150);
    m_slide->setStartValue(0.0);
    // Start and end are both 0 until a toggle sets them.
    m_slide->setEndValue(0.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ToggleSwitch::setOnColor(const QColor &color)
{
    m_onColor = color;
    update();
}

void ToggleSwitch::checkStateSet()
{
    // Set from code: jump to the new position.
    m_slide->stop();
    // Start and end both equal the new position, so a later read of the stopped animation also
    // lands there.
    m_slide->setStartValue(isChecked() ? 1.0 : 0.0);
    m_slide->setEndValue(isChecked() ? 1.0 : 0.0);
    update();
}

void ToggleSwitch::nextCheckState()
{
    // Captured before the base call flips isChecked.
    const qreal from = isChecked() ? 1.0 : 0.0;
    // The base call flips the state through setChecked, which also calls checkStateSet; the slide
    // is set up after it and so overrides that jump.
    QAbstractButton::nextCheckState();
    m_slide->stop();
    m_slide->setStartValue(from);
    m_slide->setEndValue(1.0 - from);
    m_slide->start();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    const QColor on = m_onColor.isValid() ? m_onColor : p.primary;
    // Position runs from 0 (knob left, off) to 1 (knob right, on).
    const qreal position =
        m_slide->state() == QAbstractAnimation::Running ? m_slide->currentValue().toReal() : (isChecked() ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A radius of half the track height gives round ends; the 52x32 size gives a 30-high track and
    // r 15.
    const qreal r = track.height() / 2;
    // The track colour follows the checked state directly, so it switches at once while only the
    // knob slides.
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(on);
    } else {
        painter.setPen(QPen(p.muted, 1.5));
        painter.setBrush(withOpacity(p.onSurface, 0.06));
    }
    painter.drawRoundedRect(track, r, r);
    if (hasKeyboardFocus(this)) {
        painter.setPen(QPen(withOpacity(on, 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 0), r + 1, r + 1);
    }
    // The knob grows from radius 6 when off to 10 when on, in step with position.
    const qreal knobRadius = 6 + 4 * position;
    // The knob centre travels between the centres of the two end circles: on 52x32, x runs from 16
    // to 36.
    const qreal left = track.left() + r;
    const qreal right = track.right() - r;
    const QPointF centre(left + (right - left) * position, track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? QColor(Qt::white) : p.muted);
    painter.drawEllipse(centre, knobRadius, knobRadius);
}

} // namespace tandril
