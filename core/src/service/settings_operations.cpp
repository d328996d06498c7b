#include "service/core_service.h"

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
        m_settings.reset();
        m_db = std::move(db);
        m_settings = std::make_unique<SettingsStore>(*m_db);
    }
    m_deviceId = args.deviceId;
    return {};
}

std::optional<QString> CoreService::handle(ops::getSetting, const ops::getSetting::Args &args)
{
    return settings().get(args.key);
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
