#pragma once

namespace tandril::core {

class Database;

// The schema version a fully migrated database has (PRAGMA user_version).
int latestSchemaVersion();

// Brings the schema from its stored version up to targetVersion, one version per transaction. A database written
// by a newer core (a version above the latest known) is refused rather than guessed at.
void migrate(Database &db, int targetVersion);

} // namespace tandril::core
