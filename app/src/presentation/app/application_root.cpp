#include "presentation/app/application_root.h"

#include "application/theme_provider.h"
#include "bridge/generated/api.h"
#include "infrastructure/api/api_client.h"
#include "infrastructure/api/app_lifecycle.h"
#include "infrastructure/api/http_transport.h"
#include "infrastructure/api/session_keeper.h"
#include "infrastructure/settings/core_settings_store.h"
#include "infrastructure/time/system_clock.h"
#include "presentation/app/mosswick_app.h"
#include "presentation/main_window.h"

#include <QGuiApplication>

namespace tandril {

namespace {

// The long-lived objects behind the screens, made once and kept until the process ends.
struct Services
{
    explicit Services(const DeploymentConfig &config)
        : transport(ApiConfig{.backendHost = config.backendHost, .extraCaFile = config.caFile}),
          session(settings, transport, clock, &lifecycle), client(settings, transport, session), theme(settings)
    {
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &lifecycle, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive)
                lifecycle.report(AppLifecycle::State::resumed);
        });
    }

    CoreSettingsStore settings;
    SystemClock clock;
    HttpTransport transport;
    AppLifecycle lifecycle;
    SessionKeeper session;
    ApiClient client;
    ThemeModeNotifier theme;
};

} // namespace

QWidget *
makeApplicationRoot(bool isAuthenticated, MainWindow *window, QSystemTrayIcon *tray, const DeploymentConfig &config)
{
    static Services services(config);
    AppServices s;
    s.settings = &services.settings;
    s.apiClient = &services.client;
    s.session = &services.session;
    s.theme = &services.theme;
    s.clock = &services.clock;
    s.setSyncEnabled = [](bool on) { bridge::setSyncEnabled({.enabled = on}); };
    s.wipeLocalHistory = [] { bridge::wipeLocalHistory(); };
    s.websocketUrl = config.websocketUrl();
    s.packageVersion = QStringLiteral(TANDRIL_VERSION);
    s.buildNumber = QStringLiteral(TANDRIL_BUILD_NUMBER);

    auto *root = new MosswickApp(isAuthenticated, s);
    root->attachWindow(window);
    root->attachTray(tray);
    return root;
}

} // namespace tandril
