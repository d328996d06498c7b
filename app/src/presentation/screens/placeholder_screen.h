#pragma once

#include "presentation/theme/icons.h"

#include <QWidget>

namespace tandril {

// Stands in for a tab whose screen is not part of this build yet: the tab's title over a short note.
class PlaceholderScreen : public QWidget
{
    Q_OBJECT
public:
    PlaceholderScreen(
        const QString &name, Icon icon, const QString &title, const QString &note, QWidget *parent = nullptr);
};

} // namespace tandril
