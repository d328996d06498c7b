/*
 * Maps paths to page factories and keeps only the current route's page alive, building it when the
 * route is entered. A location resolves to its longest registered path prefix, with "/" as the
 * fallback.
 */
#include "presentation/app/router.h"

namespace tandril {

Router::Router(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("routes"));
}

void Router::addRoute(const QString &path, PageFactory factory)
{
    m_factories.insert(path, std::move(factory));
}

QString Router::routeFor(const QString &location) const
{
    // Example: with routes "/", "/teams" and "/teams/members", "/teams/x" resolves to "/teams" and
    // "/teamsx" to "/". A path matches only exactly or when followed by a slash.
    QString best = QStringLiteral("/");
    for (auto it = m_factories.constBegin(); it != m_factories.constEnd(); ++it) {
        const QString &path = it.key();
        if (path != QStringLiteral("/") && (location == path || location.startsWith(path + QLatin1Char('/'))) &&
            path.size() > best.size())
            best = path;
    }
    return best;
}

void Router::go(const QString &location)
{
    const QString route = routeFor(location);
    // The page is rebuilt only when the route changes and has a factory. Another location under
    // the same route keeps the current page.
    if (!m_pages.contains(route) && m_factories.contains(route)) {
        // A screen's state lives only while it is shown: leaving a route disposes of its page.
        for (QWidget *old : std::as_const(m_pages)) {
            removeWidget(old);
            // Deletion is deferred so a page that called go() is not destroyed under its own
            // running code.
            old->deleteLater();
        }
        m_pages.clear();
        QWidget *page = m_factories.value(route)(this);
        // The router owns the page even if the factory built it under another parent.
        page->setParent(this);
        m_pages.insert(route, page);
        addWidget(page);
        setCurrentWidget(page);
    }
    // The page check runs before this early return, so repeating the current location still builds
    // a missing page without emitting a signal.
    if (location == m_location)
        return;
    m_location = location;
    Q_EMIT locationChanged(location);
}

Router *Router::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *router = qobject_cast<Router *>(w))
            return router;
    }
    return nullptr;
}

} // namespace tandril
