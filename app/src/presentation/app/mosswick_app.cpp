#include "presentation/app/mosswick_app.h"

#include "application/theme_provider.h"
#include "infrastructure/api/session_keeper.h"
#include "infrastructure/async/completes_within.h"
#include "infrastructure/settings/settings_store.h"
#include "presentation/screens/login_screen.h"
#include "presentation/screens/main_shell.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/modal_overlay.h"
#include "presentation/widgets/page_stack.h"
#include "presentation/widgets/theme_cross_fade.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace tandril {

namespace {

QCoro::Task<> refreshAccessToken(SessionKeeper *session)
{
    co_await session->ensureFreshAccessToken();
}

} // namespace

MosswickApp::MosswickApp(bool isAuthenticated, AppServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_isAuthenticated(isAuthenticated)
{
    setObjectName(QStringLiteral("MosswickApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QPointer<MosswickApp> self(this);
    m_services.session->setOnSessionEnded([self] {
        if (self)
            self->onSessionEnded();
    });
    if (m_isAuthenticated)
        m_services.session->startSessionKeeper();
    _maybeResumeSync();

    if (m_services.theme) {
        connect(m_services.theme, &ThemeModeNotifier::stateChanged, this, [this] {
            crossFade(window(), themeChangeMs, [this] { applyTheme(); });
        });
    }
    applyTheme();
    showFace();
}

MosswickApp::~MosswickApp()
{
    if (m_services.session)
        m_services.session->setOnSessionEnded({});
    if (m_window)
        m_window->removeEventFilter(this);
}

void MosswickApp::applyTheme()
{
    AppTheme::apply(AppTheme::forMode(m_services.theme ? m_services.theme->state() : ThemeMode::dark));
}

MainShell *MosswickApp::shell() const
{
    return qobject_cast<MainShell *>(m_face);
}

PageStack *MosswickApp::signedOutPages() const
{
    return qobject_cast<PageStack *>(m_face);
}

void MosswickApp::showFace()
{
    // Dialogs of the old face go with it (a session that ends under an open dialog, for one).
    for (ModalOverlay *overlay : ModalOverlay::openOverlays(window()))
        overlay->done(ModalOverlay::abandoned);
    if (m_face) {
        m_face->hide();
        m_face->deleteLater(); // the old face may still be running the code that switched faces
    }
    QPointer<MosswickApp> self(this);
    if (m_isAuthenticated) {
        // A fresh shell, so navigation starts at "/" after every sign-in.
        m_face = new MainShell(
            m_services,
            [self] {
                if (self)
                    self->onSignedOut();
            },
            this);
    } else {
        auto *pages = new PageStack(this);
        pages->push(new LoginScreen(m_services, [self] {
            if (self)
                self->onSignedIn();
        }));
        m_face = pages;
    }
    layout()->addWidget(m_face);
    m_face->show();
    Q_EMIT faceChanged();
}

void MosswickApp::onSignedIn()
{
    m_services.session->resetSessionGate();
    m_services.session->startSessionKeeper();
    m_isAuthenticated = true;
    showFace();
    _enableSyncOnSignIn();
}

void MosswickApp::onSignedOut()
{
    m_isAuthenticated = false;
    showFace();
}

void MosswickApp::onSessionEnded()
{
    m_isAuthenticated = false;
    showFace();
}

void MosswickApp::_enableSyncOnSignIn()
{
    QPointer<MosswickApp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_services.setSyncEnabled)
            self->m_services.setSyncEnabled(true);
    });
}

void MosswickApp::_maybeResumeSync()
{
    if (!m_isAuthenticated)
        return;
    QString enabled;
    try {
        enabled = m_services.settings->value(QStringLiteral("sync_enabled"));
    } catch (const std::exception &) {
        return;
    }
    if (enabled == QStringLiteral("false"))
        return; // the user switched sync off
    QPointer<MosswickApp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_resumeSyncAfterFirstFrame();
    });
}

QCoro::Task<> MosswickApp::_resumeSyncAfterFirstFrame()
{
    QPointer<MosswickApp> self(this);
    AppServices services = m_services;
    // The refresh task is a named local: g++ 12 mishandles a temporary living across the awaited call.
    QCoro::Task<> refreshing = refreshAccessToken(services.session);
    co_await completesWithin(std::move(refreshing), *services.clock, resumeRefreshLimit);
    if (self && services.setSyncEnabled)
        services.setSyncEnabled(true);
}

void MosswickApp::attachWindow(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

void MosswickApp::attachTray(QSystemTrayIcon *tray)
{
    m_tray = tray;
    if (!tray)
        return;
    // A right press pops up the context menu by itself; a left press shows the window.
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showWindow();
    });
    if (QMenu *menu = tray->contextMenu()) {
        connect(menu, &QMenu::triggered, this, [this](QAction *action) { onTrayMenuItem(action->data().toString()); });
    }
}

void MosswickApp::onTrayMenuItem(const QString &key)
{
    if (key == QStringLiteral("show")) {
        showWindow();
    } else if (key == QStringLiteral("quit")) {
        // exit() rather than quit(): quit() would ask the window to close, and its close only hides it.
        if (m_window) {
            m_window->removeEventFilter(this);
            m_window->hide();
        }
        QCoreApplication::exit(0);
    }
}

void MosswickApp::showWindow()
{
    QWidget *target = m_window ? m_window.data() : window();
    target->show();
    target->raise();
    target->activateWindow();
}

bool MosswickApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && (!m_tray || m_tray->isVisible())) {
        // The close button hides the window; the application keeps running in the tray. Without a tray to come
        // back through, the close goes on to the window's own handling, which ends the process.
        event->ignore();
        m_window->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tandril
