#pragma once

#include "http/router.h"

namespace tandril::server {

class AccountService;
class Database;
class DeviceService;
class EventService;
class Metrics;
class TeamService;

// Each group of endpoints registers its routes; handlers read a JsonBody, call a service and answer JSON.
void addAccountRoutes(Router &router, AccountService &accounts);
void addDeviceRoutes(Router &router, AccountService &accounts, DeviceService &devices);
void addTeamRoutes(Router &router, AccountService &accounts, TeamService &teams);
void addEventRoutes(Router &router, AccountService &accounts, EventService &events);
// GET /manifest.json: the configured file as it stands on disk; 404 when none is configured or readable.
void addManifestRoute(Router &router, const std::string &manifestFile);
void addOperationRoutes(Router &router, Database &db, const Metrics &metrics);

} // namespace tandril::server
