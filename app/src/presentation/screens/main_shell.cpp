/*
 * Lays out the signed-in window as the navigation rail, a one-pixel divider and a router that
 * fills the rest. Each rail destination maps to a route path. The router builds the screen for a
 * path from factories in AppServices, falling back to placeholders when a factory is empty. It
 * reports location changes back so the rail's selection follows navigation from anywhere. The
 * first show schedules the update check for after the event loop turns, and each paint fills the
 * theme background and reports a frame.
 */
#include "presentation/screens/main_shell.h"

#include "presentation/app/first_frame_report.h"
#include "presentation/app/router.h"
#include "presentation/screens/placeholder_screen.h"
#include "presentation/screens/settings_screen.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/navigation_rail.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace tandril {

namespace {

// Route paths in rail order, which are indexes 0, 1 and 2 of selectTab.
const QString historyPath = QStringLiteral("/");
const QString teamsPath = QStringLiteral("/teams");
const QString settingsPath = QStringLiteral("/settings");

// A 1-pixel-wide strip whose colour is chosen on each paint by whether the current theme is dark.
class ShellDivider : public QWidget
{
public:
    explicit ShellDivider(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(AppTheme::current().isDark ? 0x16FFFFFFu : 0x66AAAACCu));
    }
};

} // namespace

int tabIndexForLocation(const QString &location)
{
    // Matching is by prefix: "/teams/abc" gives 1, and so does "/teamsx"; "/" and unknown paths
    // give 0.
    if (location.startsWith(teamsPath))
        return 1;
    if (location.startsWith(settingsPath))
        return 2;
    return 0;
}

MainShell::MainShell(AppServices services, std::function<void()> onSignedOut, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_rail(new NavigationRail(this)),
      m_divider(new ShellDivider(this)), m_router(new Router(this))
{
    setObjectName(QStringLiteral("MainShell"));
    m_rail->addDestination(Icon::clipboard, QStringLiteral("History"));
    m_rail->addDestination(Icon::sync, QStringLiteral("Sync"));
    m_rail->addDestination(Icon::settings, QStringLiteral("Settings"));

    // Each route lambda captures its own copy of the services, so it stays usable whenever the
    // router calls it.
    const AppServices &s = m_services;
    m_router->addRoute(historyPath, [s](QWidget *host) -> QWidget * {
        // An empty factory falls back to a placeholder screen for that tab.
        if (s.makeHistoryScreen)
            return s.makeHistoryScreen(host);
        return new PlaceholderScreen(QStringLiteral("HistoryPlaceholder"),
                                     Icon::clipboard,
                                     QStringLiteral("History"),
                                     QStringLiteral("Your clipboard history will appear here."),
                                     host);
    });
    m_router->addRoute(teamsPath, [s](QWidget *host) -> QWidget * {
        if (s.makeTeamScreen)
            return s.makeTeamScreen(host);
        return new PlaceholderScreen(QStringLiteral("TeamPlaceholder"),
                                     Icon::sync,
                                     QStringLiteral("Sync"),
                                     QStringLiteral("Sync and your teams will be managed here."),
                                     host);
    });
    m_router->addRoute(settingsPath, [s, onSignedOut](QWidget *host) -> QWidget * {
        return new SettingsScreen(s, onSignedOut, host);
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_rail);
    row->addWidget(m_divider);
    row->addWidget(m_router, 1);

    connect(m_rail, &NavigationRail::destinationSelected, this, &MainShell::selectTab);
    // Keeps the rail in step with navigation that did not come from the rail, such as a screen
    // calling go on the router.
    connect(m_router, &Router::locationChanged, this, [this](const QString &location) {
        m_rail->setSelectedIndex(tabIndexForLocation(location));
    });
    // History is the route opened when the shell is built.
    m_router->go(historyPath);
}

void MainShell::selectTab(int index)
{
    static const QString paths[] = {historyPath, teamsPath, settingsPath};
    // Indexes outside 0 to 2 are ignored.
    if (index >= 0 && index < 3)
        m_router->go(paths[index]);
}

void MainShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag makes the check run on the first show only, not on every later show.
    if (!m_checkedForUpdates) {
        m_checkedForUpdates = true;
        checkForUpdatesAfterFirstFrame();
    }
}

void MainShell::checkForUpdatesAfterFirstFrame()
{
    QPointer<MainShell> self(this);
    // The zero-delay timer runs after the current event handling. The QPointer stops the call if
    // the shell was deleted in between, and the callback receives a guarded pointer to the shell.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_services.checkForUpdates)
            self->m_services.checkForUpdates(QPointer<QWidget>(self.data()));
    });
}

void MainShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().background);
    // Runs on every paint with the "shell" tag.
    reportFirstFrame("shell");
}

} // namespace tandril
