#pragma once

#include <QFrame>

namespace tandril {

// A translucent card: glass fill, corner radius 16 and a 1-pixel hairline border, with the theme's card margin
// (12 horizontal, 5 vertical) kept around it by its layout.
class GlassCard : public QFrame
{
    Q_OBJECT
public:
    explicit GlassCard(QWidget *parent = nullptr);

    static constexpr int radius = 16;
    static constexpr QMargins margin{12, 5, 12, 5};

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tandril
