// A synchronous getSetting through the whole bridge (CoreLib, CoreApi, app_core, its SQLite settings) against
// the same lookup done directly: a prepared statement on the same database file.
#include "measure.h"

#include "bridge/core_lib.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace tandril;

namespace {

// The lookup the core makes, done directly.
class DirectLookup
{
public:
    explicit DirectLookup(const QString &path)
    {
        // The connection is read-only and opened with SQLITE_OPEN_NOMUTEX. The statement is
        // prepared once with SQLITE_PREPARE_PERSISTENT and reused by every get, and any failure to
        // open or prepare is fatal, with SQLite's message.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK ||
            sqlite3_prepare_v3(m_db, "SELECT value FROM settings WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                               &m_select, nullptr) != SQLITE_OK)
            qFatal("cannot open the settings table: %s", sqlite3_errmsg(m_db));
    }
    ~DirectLookup()
    {
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }

    std::optional<QString> get(const QString &key)
    {
        const QByteArray utf8 = key.toUtf8();
        // SQLITE_STATIC does not copy the key. This only works because utf8 stays alive until the
        // statement is reset below.
        sqlite3_bind_text(m_select, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        std::optional<QString> value;
        // Reads the value's bytes as a blob and decodes them as UTF-8. No matching row leaves
        // value as nullopt.
        if (sqlite3_step(m_select) == SQLITE_ROW)
            value = QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(m_select, 0)),
                                      sqlite3_column_bytes(m_select, 0));
        // Resetting the statement and clearing its bindings returns it to its first state, so the
        // next get can bind again.
        sqlite3_reset(m_select);
        sqlite3_clear_bindings(m_select);
        return value;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_select = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("mosswick.db"));
    const QString key = QStringLiteral("mw_device_id");
    const QString deviceId = QStringLiteral("3f2c8a4e-9d1b-4c7a-8e5f-0a1b2c3d4e5f");

    // CoreLib is given a function that opens the core library from the default path.
    bridge::CoreLib lib([] { return bridge::openCoreLibrary(bridge::defaultCoreLibraryPath()); });
    lib.init(); // completes at once: loading the library does not wait on anything
    if (!lib.isInitialised())
        qFatal("app_core could not be loaded");
    bridge::CoreApi &api = lib.api();
    api.initAppCore({.dbPath = database, .deviceId = deviceId});
    api.setSetting({.key = key, .value = deviceId});

    DirectLookup direct(database);
    // Both lookups must return the same value before anything is timed. The value was written
    // through the bridge, so this also checks that the direct read sees the core's row.
    if (direct.get(key) != api.getSetting({.key = key}))
        qFatal("the two lookups disagree");

    const bench::Pair pair =
        bench::measurePair([&] { bench::keep(std::uint64_t(api.getSetting({.key = key})->size())); },
                           [&] { bench::keep(std::uint64_t(direct.get(key)->size())); },
                           20000);
    return bench::report(QStringLiteral("getSetting through the bridge"), QStringLiteral("direct SQLite lookup"), pair,
                         1.5)
               ? 0
               : 1;
}
