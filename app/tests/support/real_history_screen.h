#pragma once

// A history screen over the real bridge and core, in a 900x640 window, with the parts the application root would
// hand it. Header-only, so the benchmarks use it too. The core must be initialised first.
#include "application/clipboard_service.h"
#include "infrastructure/bridge/bridge_history_core.h"
#include "infrastructure/bridge/bridge_history_screen_core.h"
#include "infrastructure/bridge/clipboard_bridge.h"
#include "infrastructure/settings/core_settings_store.h"
#include "infrastructure/time/clock.h"
#include "presentation/app/app_services.h"
#include "presentation/qt_text_clipboard.h"
#include "presentation/screens/history_screen.h"
#include "presentation/widgets/image_cache.h"

#include <QMainWindow>

namespace tandril::testing {

struct RealHistoryScreen
{
    // storage: where the capture buttons upload to; extraCaFile: a CA the image cache trusts besides the system's.
    RealHistoryScreen(const QString &deviceId,
                      Clock &clock,
                      ObjectStorageSettings storage = {},
                      const QString &extraCaFile = {})
        : seeded(seed(settings, deviceId)), historyCore(clipboardBridge), history(historyCore, settings),
          screenCore(std::move(storage)), images(ImageCache::defaultLimitBytes, extraCaFile)
    {
        services.settings = &settings;
        services.clock = &clock;
        window.resize(900, 640);
        screen = new HistoryScreen(
            services,
            HistoryScreenParts{.history = &history, .core = &screenCore, .clipboard = &clipboard, .images = &images});
        window.setCentralWidget(screen);
        window.show();
    }

    // The device's identity and the guide already seen, before the history state first reads the settings.
    static bool seed(CoreSettingsStore &store, const QString &deviceId)
    {
        store.set(QStringLiteral("mw_device_id"), deviceId);
        store.set(QStringLiteral("first_launch_seen"), QStringLiteral("true"));
        return true;
    }

    CoreSettingsStore settings;
    bool seeded;
    ClipboardBridge clipboardBridge;
    BridgeHistoryCore historyCore;
    ClipboardNotifier history;
    BridgeHistoryScreenCore screenCore;
    QtTextClipboard clipboard;
    ImageCache images;
    AppServices services;
    QMainWindow window;
    HistoryScreen *screen = nullptr;
};

} // namespace tandril::testing
