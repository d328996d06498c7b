#include "presentation/screens/placeholder_screen.h"

#include "presentation/widgets/app_bar.h"
#include "presentation/widgets/icon_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tandril {

PlaceholderScreen::PlaceholderScreen(
    const QString &name, Icon icon, const QString &title, const QString &note, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AppBar(title, this));
    // Stretch factors of 1 above and 2 below place the icon and note one third of the way down the
    // free space.
    column->addStretch(1);
    auto *mark = new IconView(icon, ColorRole::muted, 48, this);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto *text = new QLabel(note, this);
    text->setProperty("role", QStringLiteral("muted"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(2);
}

} // namespace tandril
