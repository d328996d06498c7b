/*
 * A menu drawn inside the window's overlay, without dimming. Each entry is a MenuEntry button in a
 * vertical layout on the panel, and panelGeometry places that panel at the anchor point. Clicking
 * an entry, or calling choose() with its label, ends the overlay as accepted and then runs the
 * entry's action. labels and isDestructive read the entries back; isDestructive and choose find an
 * entry by its object name, which is its label.
 */
#include "presentation/widgets/context_menu.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/keyboard_focus.h"
#include "presentation/theme/typography.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

namespace tandril {

namespace {

class MenuEntry : public QAbstractButton
{
public:
    MenuEntry(const QString &label, bool destructive, QWidget *parent)
        : QAbstractButton(parent), m_destructive(destructive)
    {
        setText(label);
        setObjectName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Hover events make the entry repaint when the mouse enters and leaves, which updates the
        // underMouse highlight.
        setAttribute(Qt::WA_Hover);
    }

    bool isDestructive() const { return m_destructive; }

    // The label gets 20 pixels on each side and is drawn 16 pixels in. Each row is 40 pixels high.
    QSize sizeHint() const override { return {QFontMetrics(appFont(14)).horizontalAdvance(text()) + 40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &p = AppTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasKeyboardFocus(this)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(p.primary, 0.12));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        painter.setPen(m_destructive ? p.error : p.onSurface);
        painter.setFont(appFont(14));
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool m_destructive;
};

} // namespace

ContextMenu::ContextMenu(QWidget *context, QPoint globalPosition)
    : ModalOverlay(context, true, Placement::centre), m_anchor(context->window()->mapFromGlobal(globalPosition)),
      m_entries(new QVBoxLayout(panel()))
{
    setObjectName(QStringLiteral("ContextMenu"));
    m_entries->setContentsMargins(6, 8, 6, 8);
    m_entries->setSpacing(0);
}

void ContextMenu::addEntry(const QString &label, bool destructive, std::function<void()> action)
{
    auto *entry = new MenuEntry(label, destructive, panel());
    m_entries->addWidget(entry);
    // The isFinished guard runs the action at most once, even for repeated clicks. The menu is
    // ended before the action runs.
    connect(entry, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        if (isFinished())
            return;
        done(accepted);
        if (action)
            action();
    });
}

QStringList ContextMenu::labels() const
{
    QStringList labels;
    // Layout items that are not buttons are skipped, so only entries give labels.
    for (int i = 0; i < m_entries->count(); ++i) {
        if (auto *entry = qobject_cast<QAbstractButton *>(m_entries->itemAt(i)->widget()))
            labels.append(entry->text());
    }
    return labels;
}

bool ContextMenu::isDestructive(const QString &label) const
{
    // Entries are found by object name, so with duplicate labels the first match found is used.
    // dynamic_cast is needed here, because MenuEntry has no Q_OBJECT and qobject_cast cannot
    // recognise it.
    const auto *entry = dynamic_cast<const MenuEntry *>(panel()->findChild<QAbstractButton *>(label));
    return entry && entry->isDestructive();
}

void ContextMenu::choose(const QString &label)
{
    // A label with no matching entry does nothing.
    if (auto *entry = panel()->findChild<QAbstractButton *>(label))
        entry->click();
}

void ContextMenu::paintEvent(QPaintEvent *)
{
    // Only the panel shows; the window stays as it is around it.
}

QRect ContextMenu::panelGeometry() const
{
    QSize size = m_entries->sizeHint();
    // The menu is at least 200 pixels wide.
    size.setWidth(qMax(size.width(), 200));
    // Kept inside the window, shifted left or up when the point is near an edge.
    const int x = qBound(8, m_anchor.x(), qMax(8, width() - size.width() - 8));
    const int y = qBound(8, m_anchor.y(), qMax(8, height() - size.height() - 8));
    return QRect(QPoint(x, y), size);
}

} // namespace tandril
