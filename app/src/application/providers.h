#pragma once

#include "application/provider.h"
#include "infrastructure/config/deployment_config.h"

namespace tandril {

class ApiClient;
class AppLifecycle;
class AuthApiService;
class ClipboardBridge;
class ClipboardNotifier;
class Clock;
class DeviceApiService;
class HistoryCore;
class HistoryScreenCore;
class HttpTransport;
class MosswickApiService;
class SessionKeeper;
class SettingsStore;
class SyncBridge;
class SyncCore;
class SyncNotifier;
class TeamApiService;
class TeamNotifier;
class ThemeModeNotifier;
class UpdateService;

// The application's long-lived objects, one each, made on first use and kept for the life of the application
// (one Providers object, made by main). Each provider is called to get its object: providers.syncProvider().
// Before first use any of them can be overridden, which is how tests wire fakes in:
//   providers.settingsStore.override(std::make_unique<InMemorySettingsStore>());
// Objects made later depend on objects made earlier, and go before them.
class Providers
{
public:
    explicit Providers(DeploymentConfig config);
    ~Providers();
    Providers(const Providers &) = delete;
    Providers &operator=(const Providers &) = delete;

    const DeploymentConfig &config() const { return m_config; }

private:
    DeploymentConfig m_config;

public:
    // Time, settings and the lifecycle feed.
    Provider<Clock> clock;
    Provider<SettingsStore> settingsStore; // the core's settings store
    Provider<AppLifecycle> appLifecycle;   // fed by the shell from the GUI's application state

    // The backend client: the plain client, session keeping, the shared client and one service per endpoint group.
    Provider<HttpTransport> httpTransport;
    Provider<SessionKeeper> sessionKeeper;
    Provider<ApiClient> apiClient;
    Provider<AuthApiService> authApiServiceProvider;
    Provider<DeviceApiService> deviceApiServiceProvider;
    Provider<TeamApiService> teamApiServiceProvider;
    Provider<MosswickApiService> mosswickApiServiceProvider;

    // The core wrappers and the core operations each state holder uses.
    Provider<SyncBridge> syncBridgeProvider;
    Provider<ClipboardBridge> clipboardBridgeProvider;
    Provider<SyncCore> syncCoreProvider;
    Provider<HistoryCore> historyCoreProvider;
    Provider<HistoryScreenCore> historyScreenCoreProvider; // with the object-storage settings

    // The state holders and the update check.
    Provider<SyncNotifier> syncProvider;
    Provider<ClipboardNotifier> clipboardProvider;
    Provider<TeamNotifier> teamProvider;
    Provider<UpdateService> updateServiceProvider;
    Provider<ThemeModeNotifier> themeModeProvider;
};

} // namespace tandril
