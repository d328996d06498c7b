#pragma once

struct sqlite3;

namespace tandril::core {

// Raises the connection's last error as a Failure whose text starts with "Database error: ".
[[noreturn]] void throwSqliteError(sqlite3 *db, int rc);

// Passes SQLITE_OK through and raises anything else.
inline void check(sqlite3 *db, int rc)
{
    if (rc != 0)
        throwSqliteError(db, rc);
}

} // namespace tandril::core
