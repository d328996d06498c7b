/*
 * Builds a frameless scroll area whose content centres a width-capped holder both ways with
 * stretches; callers add their rows to the holder's zero-margin, zero-spacing layout through
 * column().
 */
#include "presentation/widgets/form_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tandril {

FormColumn::FormColumn(int maxWidth, int margin, QWidget *parent) : QWidget(parent)
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling is offered.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("scrollContent"));
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(margin, margin, margin, margin);
    auto *holder = new QWidget(content);
    holder->setMaximumWidth(maxWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *vertical = new QVBoxLayout;
    // The stretches above and below centre the holder vertically when it is shorter than the
    // viewport.
    vertical->addStretch(1);
    vertical->addWidget(holder);
    vertical->addStretch(1);
    centring->addStretch(1);
    // The factor 100 against 1 on each side gives the column almost all spare width, while the
    // holder's maximum width caps how wide it grows.
    centring->addLayout(vertical, 100);
    centring->addStretch(1);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

} // namespace tandril
