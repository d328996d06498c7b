#pragma once

#include "presentation/theme/icons.h"

#include <QAbstractButton>

namespace tandril {

// A round raised button in the primary colour at a screen's bottom right: regular (56) or small (40).
class FloatingActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    FloatingActionButton(Icon icon, const QString &toolTip, bool small, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    bool m_small;
};

} // namespace tandril
