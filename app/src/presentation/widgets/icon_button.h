/*
 * IconButton's icon and colour role can be swapped after construction, and each swap repaints. The
 * constructor fixes its size to sizeHint, 40 by 40 pixels. The role defaults to muted when none is
 * given.
 */
#pragma once

#include "presentation/theme/app_theme.h"
#include "presentation/theme/icons.h"

#include <QAbstractButton>

namespace tandril {

// A round, borderless button showing one icon, with a hover and focus halo.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(Icon icon, const QString &toolTip, QWidget *parent = nullptr, ColorRole role = ColorRole::muted);

    void setIcon(Icon icon);
    void setRole(ColorRole role);
    ColorRole role() const { return m_role; }
    Icon icon() const { return m_icon; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Icon m_icon;
    ColorRole m_role;
    bool m_hovered = false;
};

} // namespace tandril
