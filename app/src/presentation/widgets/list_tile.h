#pragma once

#include "presentation/theme/app_theme.h"
#include "presentation/theme/icons.h"

#include <QAbstractButton>

class QHBoxLayout;
class QLabel;

namespace tandril {

class IconView;

// A row of a settings-style list: a leading icon, a title with an optional subtitle, and an optional trailing
// widget or chevron. Clickable when it has an action; the whole row then takes focus and reacts to Enter.
class ListTile : public QAbstractButton
{
    Q_OBJECT
public:
    ListTile(Icon icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    void setDanger(bool danger);
    void setTrailing(QWidget *widget);
    void setChevron();
    void setInteractive(bool interactive);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    IconView *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QHBoxLayout *m_row;
    bool m_interactive = true;
};

} // namespace tandril
