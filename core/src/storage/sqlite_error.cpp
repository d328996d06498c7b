/*
 * Raises an SQLite result as a Failure, using the connection's message or, without a connection,
 * the code's generic text.
 */
#include "storage/sqlite_error.h"

#include "tandril/failure.h"

#include <sqlite3.h>

namespace tandril::core {

void throwSqliteError(sqlite3 *db, int rc)
{
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw Failure(QStringLiteral("Database error: ") + QString::fromUtf8(message));
}

} // namespace tandril::core
