/*
 * A fixed 64-pixel row: the title takes the stretch, an optional back button is placed before it,
 * and any added actions follow after it.
 */
#include "presentation/widgets/app_bar.h"

#include "presentation/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tandril {

AppBar::AppBar(const QString &title, QWidget *parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)), m_title(new QLabel(title, this))
{
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(64);
    m_row->setContentsMargins(24, 8, 16, 8);
    m_row->setSpacing(8);
    m_title->setProperty("role", QStringLiteral("appBarTitle"));
    m_row->addWidget(m_title, 1);
}

IconButton *AppBar::addBackButton()
{
    auto *back = new IconButton(Icon::back, QStringLiteral("Back"), this, ColorRole::onSurface);
    // Adding the back arrow pulls the left margin in from 24 to 12.
    m_row->setContentsMargins(12, 8, 16, 8);
    m_row->insertWidget(0, back);
    connect(back, &IconButton::clicked, this, &AppBar::backRequested);
    return back;
}

void AppBar::addAction(QWidget *action)
{
    // The title's stretch factor of 1 pushes actions added here to the right end, in the order
    // they are added.
    m_row->addWidget(action);
}

QString AppBar::title() const
{
    return m_title->text();
}

} // namespace tandril
