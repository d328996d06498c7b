#pragma once

#include "store/database.h"

#include <memory>
#include <string>

namespace tandril::server {

// The embedded store: one SQLite file in write-ahead-log mode, a few connections, writers serialised by SQLite.
// exclusive: see DatabaseOptions.
std::unique_ptr<Database> openSqliteDatabase(const std::string &path, int connections = 4, bool exclusive = false);

} // namespace tandril::server
