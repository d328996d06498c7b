#include "service/core_service.h"

#include "settings/settings_store.h"
#include "storage/database.h"
#include "transfers/transfer_hub.h"
#include "ws/live_sync.h"

namespace tandril::core {

CoreService::CoreService() : m_transfers(makeTransferHub()), m_live(makeLiveSync()) {}
CoreService::~CoreService() = default;

void CoreService::close()
{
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
    database();
    return *m_settings;
}

} // namespace tandril::core
