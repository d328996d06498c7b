#pragma once

#include "presentation/theme/icons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace tandril {

// One destination of the rail: icon over label, with the indicator pill behind the icon when selected.
class RailDestination : public QAbstractButton
{
    Q_OBJECT
public:
    RailDestination(Icon icon, const QString &label, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {80, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    bool m_selected = false;
};

// The vertical navigation of the signed-in shell: a column of destinations with their labels always shown.
class NavigationRail : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationRail(QWidget *parent = nullptr);

    void addDestination(Icon icon, const QString &label);
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    RailDestination *destination(int index) const { return m_destinations.value(index); }
    int count() const { return int(m_destinations.size()); }

Q_SIGNALS:
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QList<RailDestination *> m_destinations;
    int m_selected = -1;
};

} // namespace tandril
