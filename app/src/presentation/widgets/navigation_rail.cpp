/*
 * Builds the signed-in side rail: a fixed-width column with a logo tile, then destination buttons,
 * then a stretch that keeps them at the top. A click on a destination is re-emitted as
 * destinationSelected with its index, but the highlighted destination only changes when
 * setSelectedIndex is called.
 */
#include "presentation/widgets/navigation_rail.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/keyboard_focus.h"
#include "presentation/theme/typography.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tandril {

namespace {

// The brand tile at the top of the rail.
class RailLogo : public QWidget
{
public:
    explicit RailLogo(QWidget *parent) : QWidget(parent) { setFixedSize(80, 72); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 40 px tile sits 20 px in, centred in the 80 px wide widget.
        const QRectF tile(20, 20, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent::coral);
        painter.drawRoundedRect(tile, 11, 11);
        paintIcon(painter, Icon::clipboard, tile.adjusted(9, 9, -9, -9), Qt::white, true);
    }
};

} // namespace

RailDestination::RailDestination(Icon icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(label);
    setObjectName(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed at the sizeHint of 80 by 64.
    setFixedSize(sizeHint());
}

void RailDestination::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void RailDestination::paintEvent(QPaintEvent *)
{
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(width() / 2.0 - 28, 6, 56, 32);
    // The pill is drawn when selected, hovered or keyboard-focused; only selection uses the
    // indicator colour, the others a faint tint, and focus adds an outline.
    if (m_selected || underMouse() || hasKeyboardFocus(this)) {
        painter.setPen(hasKeyboardFocus(this) ? QPen(withOpacity(p.primary, 0.7), 1.5) : Qt::NoPen);
        painter.setBrush(m_selected ? p.navigationIndicator : withOpacity(p.onSurface, 0.05));
        painter.drawRoundedRect(pill, 16, 16);
    }
    const QColor color = m_selected ? p.primary : p.muted;
    paintIcon(painter, m_icon, QRectF(pill.center().x() - 12, pill.center().y() - 12, 24, 24), color, m_selected);
    painter.setPen(color);
    painter.setFont(appFont(12, m_selected ? QFont::DemiBold : QFont::Medium));
    // The label sits below the 32 px pill, in a strip from 42 to 60 px down.
    painter.drawText(QRectF(0, 42, width(), 18), Qt::AlignHCenter | Qt::AlignTop, text());
}

NavigationRail::NavigationRail(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setFixedWidth(80);
    m_column->setContentsMargins(0, 0, 0, 16);
    m_column->setSpacing(8);
    m_column->addWidget(new RailLogo(this));
    m_column->addSpacing(8);
    m_column->addStretch(1);
}

void NavigationRail::addDestination(Icon icon, const QString &label)
{
    auto *item = new RailDestination(icon, label, this);
    const int index = int(m_destinations.size());
    m_destinations.append(item);
    // Inserted just before the trailing stretch, so destinations stack beneath the logo in the
    // order they were added.
    m_column->insertWidget(m_column->count() - 1, item);
    // The index is fixed when the destination is added and equals its position in m_destinations.
    connect(item, &RailDestination::clicked, this, [this, index] { Q_EMIT destinationSelected(index); });
}

void NavigationRail::setSelectedIndex(int index)
{
    // Any index is stored; one outside the list, such as -1, leaves every destination unselected.
    m_selected = index;
    for (int i = 0; i < m_destinations.size(); ++i)
        m_destinations[i]->setSelected(i == index);
}

void NavigationRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().railBackground);
}

} // namespace tandril
