/*
 * Owns the core's state and its lifetime. The database, settings and history exist between
 * initialisation and close, and the accessors throw while there is no database. Clipboard captures
 * arrive through captured, which takes the shared mutex and adds each content to the history.
 */
#include "service/core_service.h"

#include "capture/clipboard_watcher.h"
#include "history/history_engine.h"
#include "settings/settings_store.h"
#include "storage/database.h"
#include "transfers/transfer_hub.h"
#include "ws/live_sync.h"

#include <QLoggingCategory>

namespace tandril::core {

Q_LOGGING_CATEGORY(serviceLog, "tandril.core")

CoreService::CoreService()
    : m_clock(std::make_unique<SystemClock>()), m_transfers(makeTransferHub()), m_live(makeLiveSync())
{}

CoreService::~CoreService()
{
    close();
}

void CoreService::close()
{
    // The watcher stops first so no capture runs during teardown; the history and settings go
    // before the database they refer to.
    ClipboardWatcher::stop(m_watcher);
    m_watcher = nullptr;
    m_history.reset();
    m_settings.reset();
    m_db.reset();
}

Database &CoreService::database()
{
    if (!m_db)
        throw Failure(QStringLiteral("The core is not initialised: call initAppCore first"));
    return *m_db;
}

SettingsStore &CoreService::settings()
{
    // Called only for its check; the settings and history are expected to be set together with the
    // database.
    database();
    return *m_settings;
}

HistoryEngine &CoreService::history()
{
    database();
    return *m_history;
}

// Runs on the GUI thread for every clipboard change.
void CoreService::captured(const ClipboardReading &reading)
{
    std::lock_guard guard(m_mutex);
    // After close, the reading is dropped.
    if (!m_history)
        return;
    for (const NewContent &content : reading.contents) {
        // One failing content is logged and the others are still added.
        try {
            m_history->add(content, m_deviceId);
        } catch (const Failure &failure) {
            qCWarning(serviceLog).noquote() << "Capture failed:" << failure.text();
        }
    }
}

} // namespace tandril::core
