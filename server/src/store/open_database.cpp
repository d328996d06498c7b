/*
 * Picks the backend by URL prefix: "sqlite:data.db" opens SQLite at "data.db" with the pool size
 * and exclusive flag, and any other URL goes to PostgreSQL unchanged.
 */
#include "store/database.h"
#include "store/postgres_database.h"
#include "store/sqlite_database.h"

namespace tandril::server {

std::unique_ptr<Database> openDatabase(const std::string &url, const DatabaseOptions &options)
{
    constexpr std::string_view sqlitePrefix = "sqlite:";
    if (url.rfind(sqlitePrefix, 0) == 0)
        return openSqliteDatabase(url.substr(sqlitePrefix.size()), options.connections, options.exclusive);
    return openPostgresDatabase(url, options.connections);
}

} // namespace tandril::server
