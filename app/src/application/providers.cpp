/*
 * Builds the application's object graph by giving each Provider a factory. Nothing is constructed
 * here; each object is made only when its provider is first called. Factories that capture this
 * call other providers, so asking for one object first creates, or reuses, everything it depends
 * on. C++ initializes members in declaration order, and m_config is declared before every
 * provider, so it is ready before any factory can read it. Members are destroyed in reverse
 * declaration order, so each provider releases its object before the providers declared above it
 * release theirs.
 */
#include "application/providers.h"

#include "application/clipboard_service.h"
#include "application/history/history_screen_core.h"
#include "application/package_info.h"
#include "application/sync_service.h"
#include "application/team_service.h"
#include "application/theme_provider.h"
#include "application/update_service.h"
#include "infrastructure/api/api_client.h"
#include "infrastructure/api/app_lifecycle.h"
#include "infrastructure/api/auth_api_service.h"
#include "infrastructure/api/device_api_service.h"
#include "infrastructure/api/http_transport.h"
#include "infrastructure/api/mosswick_api_service.h"
#include "infrastructure/api/session_keeper.h"
#include "infrastructure/api/team_api_service.h"
#include "infrastructure/bridge/bridge_history_core.h"
#include "infrastructure/bridge/bridge_history_screen_core.h"
#include "infrastructure/bridge/bridge_sync_core.h"
#include "infrastructure/bridge/clipboard_bridge.h"
#include "infrastructure/bridge/sync_bridge.h"
#include "infrastructure/settings/core_settings_store.h"
#include "infrastructure/time/system_clock.h"

namespace tandril {

// The factories capture this, so a Providers object must stay where it was made. Copying is
// deleted and no move is generated, which keeps it in place.
Providers::Providers(DeploymentConfig config)
    : m_config(std::move(config)), clock([] { return std::make_unique<SystemClock>(); }),
      settingsStore([] { return std::make_unique<CoreSettingsStore>(); }),
      appLifecycle([] { return std::make_unique<AppLifecycle>(); }), httpTransport([this] {
          return std::make_unique<HttpTransport>(
              ApiConfig{.backendHost = m_config.backendHost, .extraCaFile = m_config.caFile});
      }),
      sessionKeeper([this] {
          // SessionKeeper gets the lifecycle feed by pointer and its other collaborators by
          // reference. Each of these objects belongs to a provider declared earlier, and so it is
          // destroyed after the keeper.
          return std::make_unique<SessionKeeper>(settingsStore(), httpTransport(), clock(), &appLifecycle());
      }),
      apiClient([this] { return std::make_unique<ApiClient>(settingsStore(), httpTransport(), sessionKeeper()); }),
      authApiServiceProvider([this] { return std::make_unique<AuthApiService>(apiClient()); }),
      deviceApiServiceProvider([this] { return std::make_unique<DeviceApiService>(apiClient()); }),
      teamApiServiceProvider([this] { return std::make_unique<TeamApiService>(apiClient()); }),
      mosswickApiServiceProvider([this] { return std::make_unique<MosswickApiService>(apiClient()); }),
      syncBridgeProvider([] { return std::make_unique<SyncBridge>(); }),
      clipboardBridgeProvider([] { return std::make_unique<ClipboardBridge>(); }),
      syncCoreProvider([this] { return std::make_unique<BridgeSyncCore>(syncBridgeProvider()); }),
      historyCoreProvider([this] { return std::make_unique<BridgeHistoryCore>(clipboardBridgeProvider()); }),
      historyScreenCoreProvider([this] {
          // The object-storage settings are copied out of the deployment config only when the
          // history-screen core is first requested.
          return std::make_unique<BridgeHistoryScreenCore>(
              ObjectStorageSettings{.region = m_config.s3Region,
                                    .accessKeyId = m_config.s3AccessKeyId,
                                    .secretAccessKey = m_config.s3SecretAccessKey,
                                    .bucket = m_config.s3Bucket});
      }),
      syncProvider([this] {
          return std::make_unique<SyncNotifier>(
              syncCoreProvider(), settingsStore(), mosswickApiServiceProvider(), clock());
      }),
      clipboardProvider([this] { return std::make_unique<ClipboardNotifier>(historyCoreProvider(), settingsStore()); }),
      teamProvider([this] {
          // TeamNotifier receives callbacks instead of references. The clipboard and sync
          // notifiers are therefore made when it first calls them, not when it is made.
          return std::make_unique<TeamNotifier>(
              teamApiServiceProvider(),
              settingsStore(),
              [this]() -> ClipboardNotifier & { return clipboardProvider(); },
              [this]() -> SyncNotifier & { return syncProvider(); });
      }),
      updateServiceProvider([this] {
          // The update service is handed the build number this binary was built with.
          return std::make_unique<UpdateService>(UpdateService::Options{.manifestUrl = m_config.updateManifestUrl,
                                                                        .extraCaFile = m_config.caFile,
                                                                        .runningBuild = appBuildNumber()});
      }),
      themeModeProvider([this] { return std::make_unique<ThemeModeNotifier>(settingsStore()); })
{}

// The destructor is defined here, where the forward-declared types are complete, because
// destroying each provider's unique_ptr needs the full type.
Providers::~Providers() = default;

} // namespace tandril
