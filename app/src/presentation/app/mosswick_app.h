#pragma once

#include "presentation/app/app_services.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QSystemTrayIcon;
class QMenu;

namespace tandril {

class MainShell;
class PageStack;

// The root of the user interface: it alone decides between the sign-in screen and the signed-in shell, and
// switches on sign-in, sign-out and the end of the session. It also owns the reactions to the window's close
// button (hide) and to the tray (show, quit), keeps the session keeper running while signed in, switches sync
// on after a sign-in and resumes it after a restart, and applies the theme with a 200 ms cross-fade.
class MosswickApp : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds resumeRefreshLimit{3000};
    static constexpr int themeChangeMs = 200;

    MosswickApp(bool isAuthenticated, AppServices services, QWidget *parent = nullptr);
    ~MosswickApp() override;

    // The window whose close button hides it instead of closing (the root is usually its central widget).
    void attachWindow(QWidget *window);
    // The tray icon whose left press shows the window and whose menu items keyed "show" and "quit" (the actions'
    // data) show the window or end the application.
    void attachTray(QSystemTrayIcon *tray);

    bool isAuthenticated() const { return m_isAuthenticated; }
    QWidget *face() const { return m_face; }
    MainShell *shell() const;
    PageStack *signedOutPages() const;

    void onSignedIn();
    void onSignedOut();
    void onSessionEnded();

    // Reacts to a tray menu item by its key; other keys are ignored.
    void onTrayMenuItem(const QString &key);

Q_SIGNALS:
    // The root switched between the sign-in screen and the signed-in shell.
    void faceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFace();
    void applyTheme();
    void showWindow();
    void _maybeResumeSync();
    QCoro::Task<> _resumeSyncAfterFirstFrame();
    void _enableSyncOnSignIn();

    AppServices m_services;
    bool m_isAuthenticated;
    QWidget *m_face = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QSystemTrayIcon> m_tray;
};

} // namespace tandril
