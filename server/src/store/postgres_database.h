#pragma once

#include "store/database.h"

#include <memory>
#include <string>

namespace tandril::server {

// The store for several server instances: PostgreSQL through libpq, a few connections per instance.
std::unique_ptr<Database> openPostgresDatabase(const std::string &conninfo, int connections = 4);

} // namespace tandril::server
