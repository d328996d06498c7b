#pragma once

#include "presentation/theme/app_theme.h"
#include "presentation/theme/icons.h"

#include <QWidget>

namespace tandril {

// An icon that takes its colour from the current theme each time it paints.
class IconView : public QWidget
{
    Q_OBJECT
public:
    IconView(Icon icon, ColorRole role, int size, QWidget *parent = nullptr);

    void setIcon(Icon icon, bool filled = false);
    void setRole(ColorRole role);
    Icon icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    ColorRole m_role;
    bool m_filled = false;
};

} // namespace tandril
