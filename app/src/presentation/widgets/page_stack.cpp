/*
 * A stacked widget used as a navigation stack: push shows and focuses a new top page, pop deletes
 * the top page but never the first, and of finds the nearest stack at or above a widget.
 */
#include "presentation/widgets/page_stack.h"

namespace tandril {

PageStack::PageStack(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("signedOutPages"));
}

void PageStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
}

void PageStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *page = widget(count() - 1);
    removeWidget(page);
    page->deleteLater();
    setCurrentIndex(count() - 1);
}

PageStack *PageStack::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(w))
            return stack;
    }
    return nullptr;
}

} // namespace tandril
