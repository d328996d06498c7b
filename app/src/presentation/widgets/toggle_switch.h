#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace tandril {

// An on/off switch: a stadium track with a sliding knob, in the primary colour (or a given accent) when on.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    // The track colour when on; the theme's primary when not set.
    void setOnColor(const QColor &color);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    QColor m_onColor;
    QVariantAnimation *m_slide;
};

} // namespace tandril
