#include "storage/migrations.h"

#include "storage/database.h"

#include "tandril/failure.h"

#include <array>

namespace tandril::core {

namespace {

// Step N takes the schema from version N to version N + 1. Steps are never edited once released; a change of the
// schema is a new step at the end.
constexpr std::array steps = {
    // 0 -> 1: the settings store.
    R"sql(
        CREATE TABLE settings (
            key   TEXT PRIMARY KEY NOT NULL,
            value TEXT NOT NULL
        ) WITHOUT ROWID;
    )sql",
};

} // namespace

int latestSchemaVersion()
{
    return int(steps.size());
}

void migrate(Database &db, int targetVersion)
{
    const int stored = db.userVersion();
    if (stored > latestSchemaVersion())
        throw Failure(QStringLiteral("The database has schema version %1, newer than this core's %2")
                          .arg(stored)
                          .arg(latestSchemaVersion()));
    for (int version = stored; version < targetVersion; ++version) {
        db.transaction([&] {
            db.exec(steps[size_t(version)]);
            db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1).toUtf8().constData());
        });
    }
}

} // namespace tandril::core
