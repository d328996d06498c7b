#pragma once

#include <QString>

namespace tandril::core {

// Makes sure the database file can be opened: missing parent folders are created for the owner only, and a
// missing file is created with owner-only permissions (0600) before SQLite opens it, so the history is never
// readable by other users, not even for a moment. An existing file is left as it is.
void prepareDatabaseFile(const QString &path);

} // namespace tandril::core
