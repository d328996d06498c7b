#pragma once

#include "presentation/app/app_services.h"

#include <QWidget>

#include <functional>

namespace tandril {

class NavigationRail;
class Router;

// The tab a location selects: "/teams…" the Sync tab (1), "/settings…" Settings (2), anything else History (0).
int tabIndexForLocation(const QString &location);

// The signed-in shell: the navigation rail, a 1-pixel divider and the current route's screen. Once it has been
// shown it runs the update check.
class MainShell : public QWidget
{
    Q_OBJECT
public:
    MainShell(AppServices services, std::function<void()> onSignedOut, QWidget *parent = nullptr);

    Router *router() const { return m_router; }
    NavigationRail *rail() const { return m_rail; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void selectTab(int index);
    void checkForUpdatesAfterFirstFrame();

    AppServices m_services;
    NavigationRail *m_rail;
    QWidget *m_divider;
    Router *m_router;
    bool m_checkedForUpdates = false;
};

} // namespace tandril
