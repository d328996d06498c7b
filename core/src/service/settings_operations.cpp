#include "service/core_service.h"

#include "capture/clipboard_watcher.h"
#include "history/history_engine.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "storage/database.h"
#include "ws/live_sync.h"

namespace tandril::core {

// Start-up calls this twice, first with a placeholder device id and then with the real one. The database is
// reopened only when the path changes, so the second call costs nothing.
wire::Nothing CoreService::handle(ops::initAppCore, const ops::initAppCore::Args &args)
{
    if (!m_db || m_db->path() != args.dbPath) {
        std::unique_ptr<Database> db = Database::open(args.dbPath);
        close();
        m_db = std::move(db);
        m_settings = std::make_unique<SettingsStore>(*m_db);
        m_history = std::make_unique<HistoryEngine>(*m_db, *m_settings, *m_clock);
        m_history->setQueueListener([this] { m_live->outgoingQueued(); });
        m_watcher = ClipboardWatcher::startIfPossible([this](const ClipboardReading &reading) { captured(reading); });
    }
    m_deviceId = args.deviceId;
    return {};
}

std::optional<wire::Utf8Text> CoreService::handle(ops::getSetting, const ops::getSetting::Args &args)
{
    std::optional<QByteArray> value = settings().getUtf8(args.key);
    if (!value)
        return std::nullopt;
    return wire::Utf8Text{std::move(*value)};
}

wire::Nothing CoreService::handle(ops::setSetting, const ops::setSetting::Args &args)
{
    settings().set(args.key, args.value);
    return {};
}

wire::Nothing CoreService::handle(ops::setSyncEnabled, const ops::setSyncEnabled::Args &args)
{
    settings().set(QString::fromLatin1(keys::syncEnabled),
                   args.enabled ? QStringLiteral("true") : QStringLiteral("false"));
    m_live->setEnabled(args.enabled);
    return {};
}

} // namespace tandril::core
