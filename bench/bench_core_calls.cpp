// Calls through the whole C interface (arguments encoded into core-owned storage, dispatch, result decoded and
// released) against the same SQLite work done directly, measured in the same run:
//   getClipboardHistory(1000, 0) over 1,000 stored items vs the bare query of the same rows (target <= 2x);
//   getSetting vs the bare lookup of the same key (target <= 1.5x).

#include "measure.h"

#include "../core/tests/abi_call.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace tandril;

namespace {

// Runs a prepared statement to the end, reading every column of every row as the core's read does.
int stepAll(sqlite3_stmt *stmt)
{
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            const QString value = QString::fromUtf8(text, sqlite3_column_bytes(stmt, c));
            rows += value.isNull() ? 0 : 0;
        }
        ++rows;
    }
    sqlite3_reset(stmt);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    testing::call<ops::initAppCore>({path, QStringLiteral("bench-device")});
    testing::call<ops::setSetting>({QStringLiteral("sync_enabled"), QStringLiteral("false")});
    for (int i = 0; i < 1000; ++i)
        testing::call<ops::addClipboardItem>(
            {QStringLiteral("Clip number %1: the quarterly numbers are in the shared folder, see "
                            "https://example.org/reports/%1 before Thursday's review")
                 .arg(i),
             QStringLiteral("TEXT"),
             QStringLiteral("bench-device")});
    testing::call<ops::setSetting>({QStringLiteral("mw_access_token"), QString(900, QLatin1Char('t'))});

    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, content_type, content_hash, payload_size_bytes, is_pinned, is_favorite, "
                       "origin_device_id, source_app, created_at, preview_text, group_id, local_only FROM items "
                       "ORDER BY is_pinned DESC, created_at_ms DESC, id DESC LIMIT 1000 OFFSET 0",
                       -1,
                       &rows,
                       nullptr);
    sqlite3_stmt *lookup = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &lookup, nullptr);

    const bench::Pair history = bench::measurePair(
        [] {
            if (testing::call<ops::getClipboardHistory>({1000, 0}).size() != 1000)
                std::abort();
        },
        [&] {
            if (stepAll(rows) != 1000)
                std::abort();
        },
        1,
        30);
    bool ok = bench::report(
        QStringLiteral("getClipboardHistory(1000, 0) via the C ABI"), QStringLiteral("bare query"), history, 2.0);

    const bench::Pair setting = bench::measurePair(
        [] {
            if (!testing::call<ops::getSetting>({QStringLiteral("mw_access_token")}))
                std::abort();
        },
        [&] {
            sqlite3_bind_text(lookup, 1, "mw_access_token", -1, SQLITE_STATIC);
            if (stepAll(lookup) != 1)
                std::abort();
        },
        2000,
        10);
    ok = bench::report(QStringLiteral("getSetting via the C ABI"), QStringLiteral("bare lookup"), setting, 1.5) && ok;

    sqlite3_finalize(rows);
    sqlite3_finalize(lookup);
    sqlite3_close(db);
    app_core_shutdown();
    return ok ? 0 : 1;
}
