#include "presentation/widgets/buttons.h"

namespace tandril {

QPushButton *makeButton(const QString &label, ButtonKind kind, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    // Reached with Tab, not focused by a click: the focus style then only shows for keyboard use.
    button->setFocusPolicy(Qt::TabFocus);
    const char *kinds[] = {"text", "filled", "danger", "accent", "outlined"};
    button->setProperty("kind", QString::fromLatin1(kinds[int(kind)]));
    return button;
}

} // namespace tandril
