/*
 * Covers a window with a picture of itself, applies the change underneath, then fades the picture
 * from opaque to clear. The picture is a child widget that ignores mouse events, so the window
 * stays usable during the fade. The animation is the picture's child and deletes the picture when
 * it finishes.
 */
#include "presentation/widgets/theme_cross_fade.h"

#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace tandril {

namespace {

class FadingPicture : public QWidget
{
public:
    FadingPicture(QWidget *window, QPixmap picture) : QWidget(window), m_picture(std::move(picture))
    {
        setObjectName(QStringLiteral("themeCrossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Sized once to the window; it does not follow a resize during the fade.
        setGeometry(window->rect());
    }

    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1.0;
};

} // namespace

void crossFade(QWidget *window, int durationMs, const std::function<void()> &change)
{
    // With no visible window to fade, or a duration of zero or less, the change is applied at once
    // with no picture.
    if (!window || !window->isVisible() || durationMs <= 0) {
        change();
        return;
    }
    // grab captures the window as it looks before the change.
    auto *picture = new FadingPicture(window, window->grab());
    picture->show();
    picture->raise();
    change();
    // Raised again because the change may show or add widgets above the picture.
    picture->raise();
    auto *fade = new QVariantAnimation(picture);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(durationMs);
    fade->setEasingCurve(QEasingCurve::Linear);
    QObject::connect(fade, &QVariantAnimation::valueChanged, picture, [picture](const QVariant &value) {
        picture->setOpacity(value.toReal());
    });
    // Deleting the picture also deletes the animation, which is its child.
    QObject::connect(fade, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    fade->start();
}

} // namespace tandril
