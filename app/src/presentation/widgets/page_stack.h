#pragma once

#include <QStackedWidget>

namespace tandril {

// A navigator of pages: push shows a new page on top, pop closes the top one and returns to the one below.
class PageStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);

    void push(QWidget *page);
    // Closes the top page (never the first one).
    void pop();
    QWidget *top() const { return currentWidget(); }

    // The stack a widget is shown in, or null.
    static PageStack *of(QWidget *widget);
};

} // namespace tandril
