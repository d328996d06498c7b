/*
 * A clickable settings row built from an IconView and two QLabels in a horizontal layout, painting
 * its own hover, press and focus background. setInteractive turns it into a plain display row:
 * presses are ignored, Enter no longer clicks, and no background is painted. Stylesheet roles on
 * the labels pick their look, so setDanger re-polishes the title after changing its role.
 */
#include "presentation/widgets/list_tile.h"

#include "presentation/theme/keyboard_focus.h"
#include "presentation/widgets/icon_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace tandril {

ListTile::ListTile(Icon icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), m_icon(new IconView(icon, ColorRole::muted, 22, this)), m_title(new QLabel(title, this)),
      m_subtitle(new QLabel(subtitle, this)), m_row(new QHBoxLayout(this))
{
    setObjectName(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setProperty("role", QStringLiteral("tileTitle"));
    m_subtitle->setProperty("role", QStringLiteral("tileSubtitle"));
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_subtitle->setTextInteractionFlags(Qt::NoTextInteraction);
    // The labels let mouse events through so a press anywhere on the row reaches the button.
    for (QLabel *label : {m_title, m_subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_row->setContentsMargins(20, 10, 16, 10);
    m_row->setSpacing(18);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Stretch 1 gives the text column the spare width, pushing any trailing widget to the right
    // edge.
    m_row->addLayout(texts, 1);
}

void ListTile::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ListTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString ListTile::title() const
{
    return m_title->text();
}

QString ListTile::subtitle() const
{
    return m_subtitle->text();
}

void ListTile::setDanger(bool danger)
{
    m_title->setProperty("role", danger ? QStringLiteral("tileTitleDanger") : QStringLiteral("tileTitle"));
    // Re-polishing makes the style sheet re-read the changed role property; without it the title
    // keeps its old look.
    m_title->style()->unpolish(m_title);
    m_title->style()->polish(m_title);
    m_icon->setRole(danger ? ColorRole::danger : ColorRole::muted);
}

void ListTile::setTrailing(QWidget *widget)
{
    widget->setParent(this);
    // Each call appends another widget after the text; nothing added earlier is removed.
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

void ListTile::setChevron()
{
    setTrailing(new IconView(Icon::chevronRight, ColorRole::muted, 20, this));
}

void ListTile::setInteractive(bool interactive)
{
    m_interactive = interactive;
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
}

void ListTile::mousePressEvent(QMouseEvent *event)
{
    if (!m_interactive) {
        // Ignored presses propagate to the parent instead of pressing the tile.
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

QSize ListTile::sizeHint() const
{
    // At least 56 px tall, more if the two lines of text need it.
    return {320, qMax(56, m_row->sizeHint().height())};
}

void ListTile::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter click an interactive tile; every other key keeps the base button behaviour.
    if (m_interactive && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ListTile::paintEvent(QPaintEvent *)
{
    // Nothing is painted at rest: the rounded highlight appears only while hovered, focused or
    // pressed, with a primary-colour outline for keyboard focus and a stronger fill when down.
    if (!m_interactive || !(underMouse() || hasKeyboardFocus(this) || isDown()))
        return;
    const Palette &p = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(hasKeyboardFocus(this) ? QPen(withOpacity(p.primary, 0.6), 1.5) : Qt::NoPen);
    painter.setBrush(withOpacity(p.onSurface, isDown() ? 0.09 : 0.05));
    painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
}

} // namespace tandril
