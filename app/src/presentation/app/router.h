#pragma once

#include <QHash>
#include <QStackedWidget>

#include <functional>

namespace tandril {

// The signed-in shell's navigator: one page per path, shown one at a time. Navigating replaces the location
// (there is no history to go back through); the page of a route is built when it is entered and disposed of when
// another route is entered.
class Router : public QStackedWidget
{
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(QWidget *parent)>;

    explicit Router(QWidget *parent = nullptr);

    void addRoute(const QString &path, PageFactory factory);
    // Shows the page of the path; a deeper location ("/teams/x") shows the page of its route.
    void go(const QString &location);
    QString location() const { return m_location; }
    QWidget *page(const QString &path) const { return m_pages.value(path); }

    // The router a widget is shown in, or null.
    static Router *of(QWidget *widget);

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    QString routeFor(const QString &location) const;

    QHash<QString, PageFactory> m_factories;
    QHash<QString, QWidget *> m_pages;
    QString m_location;
};

} // namespace tandril
