#include "service/core_service.h"

#include "settings/settings_store.h"
#include "storage/database.h"

namespace tandril::core {

CoreService::CoreService() = default;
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
