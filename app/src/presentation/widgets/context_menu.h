#pragma once

#include "presentation/widgets/modal_overlay.h"

#include <functional>

class QVBoxLayout;

namespace tandril {

// A pop-up menu inside the window, opened at a point given in screen coordinates: a surface panel with one row
// per entry, destructive entries in red. Choosing an entry closes the menu and runs its action; a click beside
// it or Escape closes it and does nothing. The window is not dimmed.
class ContextMenu : public ModalOverlay
{
    Q_OBJECT
public:
    ContextMenu(QWidget *context, QPoint globalPosition);

    void addEntry(const QString &label, bool destructive, std::function<void()> action);
    QStringList labels() const;
    bool isDestructive(const QString &label) const;
    // Chooses an entry as a click on it does.
    void choose(const QString &label);
    // Where the menu's top-left corner was asked to be, in the window's coordinates.
    QPoint anchor() const { return m_anchor; }

protected:
    void paintEvent(QPaintEvent *event) override;
    QRect panelGeometry() const override;

private:
    QPoint m_anchor;
    QVBoxLayout *m_entries;
};

} // namespace tandril
