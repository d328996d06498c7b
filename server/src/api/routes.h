#pragma once

#include "http/router.h"

namespace tandril::server {

class AccountService;
class Database;
class DeviceService;
class Metrics;
class TeamService;

// Each group of endpoints registers its routes; handlers read a JsonBody, call a service and answer JSON.
void addAccountRoutes(Router &router, AccountService &accounts);
void addDeviceRoutes(Router &router, AccountService &accounts, DeviceService &devices);
void addTeamRoutes(Router &router, AccountService &accounts, TeamService &teams);
void addOperationRoutes(Router &router, Database &db, const Metrics &metrics);

} // namespace tandril::server
