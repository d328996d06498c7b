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
    // 1 -> 2: the history and the two outgoing queues.
    R"sql(
        CREATE TABLE items (
            id                 TEXT PRIMARY KEY NOT NULL,
            content_type       TEXT NOT NULL,
            content_hash       TEXT NOT NULL,
            content            BLOB,
            payload_size_bytes INTEGER NOT NULL,
            preview_text       TEXT NOT NULL,
            file_name          TEXT,
            origin_device_id   TEXT NOT NULL,
            source_app         TEXT,
            created_at         TEXT NOT NULL,
            created_at_ms      INTEGER NOT NULL,
            group_id           TEXT NOT NULL DEFAULT '',
            is_pinned          INTEGER NOT NULL DEFAULT 0,
            is_favorite        INTEGER NOT NULL DEFAULT 0,
            local_only         INTEGER NOT NULL DEFAULT 0,
            awaiting_upload    INTEGER NOT NULL DEFAULT 0
        );
        CREATE INDEX items_by_order ON items (is_pinned DESC, created_at_ms DESC);
        CREATE INDEX items_by_hash ON items (content_hash);
        CREATE TABLE outbox (
            seq      INTEGER PRIMARY KEY AUTOINCREMENT,
            event_id TEXT NOT NULL UNIQUE,
            item_id  TEXT NOT NULL,
            payload  TEXT NOT NULL
        );
        CREATE TABLE meta_outbox (
            seq        INTEGER PRIMARY KEY AUTOINCREMENT,
            op_id      TEXT NOT NULL UNIQUE,
            event_json TEXT NOT NULL
        );
    )sql",
    // 2 -> 3: what replaying remote events needs: the watermark, the events already applied, flags resolved by
    // sequence number and remembered deletions.
    R"sql(
        CREATE TABLE sync_state (
            id            INTEGER PRIMARY KEY CHECK (id = 1),
            watermark     INTEGER NOT NULL DEFAULT 0,
            last_event_id TEXT
        );
        INSERT INTO sync_state (id) VALUES (1);
        CREATE TABLE applied_events (event_id TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;
        CREATE TABLE item_flags (
            item_id      TEXT PRIMARY KEY NOT NULL,
            pinned       INTEGER,
            pinned_seq   INTEGER NOT NULL DEFAULT 0,
            favorite     INTEGER,
            favorite_seq INTEGER NOT NULL DEFAULT 0
        ) WITHOUT ROWID;
        CREATE TABLE tombstones (
            item_id  TEXT NOT NULL,
            group_id TEXT NOT NULL,
            PRIMARY KEY (item_id, group_id)
        ) WITHOUT ROWID;
    )sql",
    // 3 -> 4: items announced by other devices and content transfers.
    R"sql(
        CREATE TABLE incoming_placeholders (
            item_id            TEXT PRIMARY KEY NOT NULL,
            content_type       TEXT NOT NULL,
            payload_size_bytes INTEGER NOT NULL,
            received_at_ms     INTEGER NOT NULL
        );
        CREATE TABLE transfers (
            id            TEXT PRIMARY KEY NOT NULL,
            filename      TEXT NOT NULL,
            direction     TEXT NOT NULL,
            bytes_done    INTEGER NOT NULL,
            bytes_total   INTEGER NOT NULL,
            state         TEXT NOT NULL,
            error         TEXT,
            updated_at_ms INTEGER NOT NULL
        );
    )sql",
    // 4 -> 5: content moves out of the items' rows. A history read lists every column after it, and SQLite reaches
    // those only by walking a large image's or file's overflow pages, on every read. The listing order gets the id
    // as its last key, so a read streams in index order instead of sorting.
    R"sql(
        CREATE TABLE item_contents (
            item_id TEXT PRIMARY KEY NOT NULL,
            content BLOB NOT NULL
        );
        INSERT INTO item_contents (item_id, content) SELECT id, content FROM items WHERE content IS NOT NULL;
        UPDATE items SET content = NULL WHERE content IS NOT NULL;
        CREATE TRIGGER item_contents_follow_items AFTER DELETE ON items
        BEGIN
            DELETE FROM item_contents WHERE item_id = old.id;
        END;
        DROP INDEX items_by_order;
        CREATE INDEX items_in_order ON items (is_pinned DESC, created_at_ms DESC, id DESC);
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
