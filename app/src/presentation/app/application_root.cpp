/*
 * Turns the application's providers into the AppServices bundle the screens use, and builds the
 * root widget over it. The bundle holds plain pointers into the providers, and its callbacks
 * capture the providers by reference. The providers must therefore outlive the root and every
 * screen built from these services. makeApplicationRoot works in order: it first connects the GUI
 * state to the lifecycle watcher, then builds MosswickApp, then attaches the window and tray.
 */
#include "presentation/app/application_root.h"

#include "application/clipboard_service.h"
#include "application/history/history_screen_core.h"
#include "application/package_info.h"
#include "application/providers.h"
#include "application/sync_service.h"
#include "application/team_service.h"
#include "application/theme_provider.h"
#include "application/update_service.h"
#include "bridge/generated/api.h"
#include "infrastructure/api/api_client.h"
#include "infrastructure/api/app_lifecycle.h"
#include "infrastructure/api/session_keeper.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/settings/settings_store.h"
#include "infrastructure/time/clock.h"
#include "presentation/app/mosswick_app.h"
#include "presentation/main_window.h"
#include "presentation/qt_text_clipboard.h"
#include "presentation/screens/history_screen.h"
#include "presentation/widgets/image_cache.h"
#include "presentation/screens/team_screen.h"
#include "presentation/widgets/update_dialog.h"

#include <QGuiApplication>

namespace tandril {

namespace {

// The update check of a newly shown shell: ask the service what to offer now and show it.
QCoro::Task<> checkAndPrompt(UpdateService *updates, QPointer<QWidget> context)
{
    const std::optional<UpdateInfo> offer = co_await updates->updateToOffer();
    // The context is checked after the await because the shell may be destroyed before the service
    // answers. With no offer, nothing is shown.
    if (!offer || !context)
        co_return;
    const UpdateInfo info = *offer;
    // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
    std::function<void()> onLater = [updates, info] { updates->_dismiss(info); };
    // Choosing "later" dismisses this particular offer through the service.
    co_await showUpdateDialog(context, info, std::move(onLater));
}

// The GUI's application state feeds the session keeper's lifecycle watcher.
void feedLifecycle(AppLifecycle &lifecycle)
{
    // Only becoming active is reported, as resumed. Inactive, hidden and suspended states are not
    // forwarded here. The lifecycle is the connection's context, so the captured reference is not
    // used after it is destroyed.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &lifecycle, [&lifecycle](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            lifecycle.report(AppLifecycle::State::resumed);
    });
}

// The history tab's parts; the clipboard and the image cache live as long as the application.
HistoryScreenParts historyParts(Providers &providers)
{
    // Function-local statics: both are created on the first call and shared by every history
    // screen built later. The cache is parented to the application object and takes its CA file
    // from the providers' configuration at that first call.
    static QtTextClipboard clipboard;
    static ImageCache *images = new ImageCache(ImageCache::defaultLimitBytes, providers.config().caFile, qApp);
    return HistoryScreenParts{.history = &providers.clipboardProvider(),
                              .teams = &providers.teamProvider(),
                              .core = &providers.historyScreenCoreProvider(),
                              .clipboard = &clipboard,
                              .images = images};
}

} // namespace

AppServices appServicesFrom(Providers &providers)
{
    AppServices s;
    // Non-owning pointers: the providers keep ownership of everything referenced here.
    s.settings = &providers.settingsStore();
    s.apiClient = &providers.apiClient();
    s.session = &providers.sessionKeeper();
    s.theme = &providers.themeModeProvider();
    s.clock = &providers.clock();
    // The sync and update callbacks look up their provider at each call, through the captured
    // providers reference.
    s.setSyncEnabled = [&providers](bool on) { providers.syncProvider().setEnabled(on); };
    // Goes straight to the core's bridge function, so its failure propagates to whoever calls
    // wipeLocalHistory.
    s.wipeLocalHistory = [] { bridge::wipeLocalHistory(); };
    s.checkForUpdates = [&providers](QPointer<QWidget> context) {
        return checkAndPrompt(&providers.updateServiceProvider(), context);
    };
    // Each call builds a new team screen under the given parent, which then owns it.
    s.makeTeamScreen = [&providers](QWidget *parent) -> QWidget * {
        return new TeamScreen({.teams = &providers.teamProvider(),
                               .history = &providers.clipboardProvider(),
                               .sync = &providers.syncProvider(),
                               .teamApi = &providers.teamApiServiceProvider()},
                              parent);
    };
    s.websocketUrl = providers.config().websocketUrl();
    s.packageVersion = appVersion();
    s.buildNumber = appBuildNumber();
    // Set last because the lambda captures a copy of s as it stands here. History screens
    // therefore see every field set above, but their own makeHistoryScreen is still empty.
    s.makeHistoryScreen = [&providers, shared = s](QWidget *parent) -> QWidget * {
        return new HistoryScreen(shared, historyParts(providers), parent);
    };
    return s;
}

QWidget *makeApplicationRoot(bool isAuthenticated, MainWindow *window, QSystemTrayIcon *tray, Providers &providers)
{
    feedLifecycle(providers.appLifecycle());
    // The root receives its own copy of the services bundle.
    auto *root = new MosswickApp(isAuthenticated, appServicesFrom(providers));
    // Until the window and tray are attached, the root reacts to neither the close button nor the
    // tray.
    root->attachWindow(window);
    root->attachTray(tray);
    return root;
}

} // namespace tandril
