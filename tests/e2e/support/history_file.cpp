/*
 * Reads device and server SQLite files from outside the running programs. Each read opens its own
 * read-only connection through query, steps through the rows and closes it again, with a 5 second
 * busy timeout while other writers hold locks. A missing file or a missing table counts as empty,
 * so callers get an empty list, "" or 0. rows builds the history query from a WHERE fragment,
 * newest first, and first picks the newest match.
 */
#include "support/history_file.h"

#include "tandril/failure.h"

#include <QFileInfo>

#include <functional>
#include <sqlite3.h>

namespace tandril::e2e {

namespace {

// A NULL column becomes a null QString; the length comes from sqlite3_column_bytes rather than
// from a terminating zero.
QString textColumn(sqlite3_stmt *statement, int column)
{
    const auto *text = sqlite3_column_text(statement, column);
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text), sqlite3_column_bytes(statement, column))
                : QString();
}

// Runs one query on a read-only connection and hands every row to the visitor.
void query(const QString &path,
           const char *sql,
           const QString &parameter,
           const std::function<void(sqlite3_stmt *)> &visit)
{
    // A file that does not exist yet is not an error: no row is visited.
    if (!QFileInfo::exists(path))
        return;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        // sqlite3_open_v2 may return a handle even when it fails, so the handle is closed before
        // raising.
        sqlite3_close(db);
        throw Failure(QStringLiteral("cannot open ") + path + QStringLiteral(": ") + error);
    }
    sqlite3_busy_timeout(db, 5'000);
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    // A null parameter means nothing is bound; SQLITE_TRANSIENT makes SQLite copy the text,
    // because utf8 is destroyed at the end of this block.
    if (rc == SQLITE_OK && !parameter.isNull()) {
        const QByteArray utf8 = parameter.toUtf8();
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // rc is reset after each row so the loop continues; it ends with SQLITE_DONE, or with an error
    // code that is handled below.
    while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        visit(statement);
        rc = SQLITE_OK;
    }
    // The message is read before the connection is closed, since it is lost afterwards.
    const QString error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // A database the device has only begun to create has no tables yet: nothing to read.
    if (rc != SQLITE_DONE && !error.contains(QStringLiteral("no such table")))
        throw Failure(QStringLiteral("reading ") + path + QStringLiteral(" failed: ") + error);
}

QList<HistoryRow> rows(const QString &path, const char *where, const QString &parameter)
{
    // The column order here fixes the indices 0 to 8 read below.
    const QByteArray sql = QByteArray("SELECT id, content_type, content_hash, preview_text, file_name, "
                                      "origin_device_id, group_id, created_at_ms, is_pinned FROM items ") +
                           where + " ORDER BY created_at_ms DESC";
    QList<HistoryRow> list;
    query(path, sql.constData(), parameter, [&list](sqlite3_stmt *s) {
        HistoryRow row;
        row.id = textColumn(s, 0);
        row.contentType = textColumn(s, 1);
        row.contentHash = textColumn(s, 2);
        row.previewText = textColumn(s, 3);
        row.fileName = textColumn(s, 4);
        row.originDeviceId = textColumn(s, 5);
        row.groupId = textColumn(s, 6);
        row.createdAtMs = sqlite3_column_int64(s, 7);
        row.pinned = sqlite3_column_int(s, 8) != 0;
        list.append(row);
    });
    return list;
}

std::optional<HistoryRow> first(const QList<HistoryRow> &list)
{
    // The list is ordered newest first, so this is the newest match.
    return list.isEmpty() ? std::nullopt : std::optional(list.first());
}

} // namespace

QList<HistoryRow> HistoryFile::items() const
{
    return rows(m_path, "", QString());
}

std::optional<HistoryRow> HistoryFile::itemWithPreview(const QString &previewText) const
{
    return first(rows(m_path, "WHERE preview_text = ?1", previewText));
}

std::optional<HistoryRow> HistoryFile::itemWithHash(const QString &contentHash) const
{
    return first(rows(m_path, "WHERE content_hash = ?1", contentHash));
}

QString HistoryFile::setting(const QString &key) const
{
    QString value;
    // If several rows match the key, the last one visited wins; with none, the result stays "".
    query(m_path, "SELECT value FROM settings WHERE key = ?1", key, [&value](sqlite3_stmt *s) {
        value = textColumn(s, 0);
    });
    return value;
}

int HistoryFile::queuedEvents() const
{
    int count = 0;
    // Both queue tables are counted in one statement and added together.
    query(m_path,
          "SELECT (SELECT count(*) FROM outbox) + (SELECT count(*) FROM meta_outbox)",
          QString(),
          [&count](sqlite3_stmt *s) { count = sqlite3_column_int(s, 0); });
    return count;
}

// Reads the server's own database file, which the Backend starts with --database-exclusive 0 so it
// can be opened alongside the server.
int serverEventsAbout(const QString &serverDatabase, const QString &itemId)
{
    int count = 0;
    query(serverDatabase, "SELECT count(*) FROM events WHERE item_id = ?1", itemId, [&count](sqlite3_stmt *s) {
        count = sqlite3_column_int(s, 0);
    });
    return count;
}

int serverEvents(const QString &serverDatabase)
{
    int count = 0;
    query(serverDatabase, "SELECT count(*) FROM events", QString(), [&count](sqlite3_stmt *s) {
        count = sqlite3_column_int(s, 0);
    });
    return count;
}

} // namespace tandril::e2e
