/*
 * Runs a separate writer program, given by HISTORY_WRITER, on one SQLite file and kills it after a
 * random number of reported operations, six times over. The writer prints one line per completed
 * step, and the test collects those lines in sets that persist across rounds. After each kill the
 * test reopens the file, checks its integrity, and checks that every item reported so far is
 * present. It also checks that each such item is either still queued or was being marked synced.
 * The seed is printed so the same kill points can be replayed.
 */
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Reads one column of every row a query returns.
QStringList column(sqlite3 *db, const char *sql)
{
    QStringList values;
    sqlite3_stmt *stmt = nullptr;
    // A prepare failure comes back as a one-element error list, so a comparison against the
    // expected list fails and shows the SQLite message.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)))};
    // Only column 0 is read, and stepping stops at the first result that is not a row.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    return values;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The writer is killed with SIGKILL after a random number of completed operations, several times over the
    // same database. After every kill the database is intact and holds everything the writer reported done.
    void killedWriterLosesNothingItReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.db"));
        // The seed is logged because the kill points depend on it; reusing it repeats the same
        // rounds.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);

        // These sets grow across all rounds, so each round checks every report from every earlier
        // round again.
        QSet<QString> added, pinned;
        QMultiHash<QString, QString> markedEventsByItem, markedOpsByItem;
        for (int round = 0; round < 6; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(HISTORY_WRITER), {path});
            QVERIFY(writer.waitForStarted());
            // bounded(5, 120) gives 5 to 119 lines before the kill.
            const int linesBeforeKill = int(random.bounded(5, 120));
            int lines = 0;
            QByteArray pendingText;
            while (lines < linesBeforeKill) {
                // On a 30-second timeout, the failure message is whatever the writer wrote to
                // stderr.
                QVERIFY2(writer.waitForReadyRead(30000), writer.readAllStandardError().constData());
                // Output can arrive split mid-line, so it is buffered and only whole lines are
                // consumed, keeping any partial tail for the next read.
                pendingText += writer.readAllStandardOutput();
                // All complete lines in the buffer are consumed, so lines can end above
                // linesBeforeKill before the kill.
                while (pendingText.contains('\n')) {
                    const qsizetype end = pendingText.indexOf('\n');
                    const QStringList words = QString::fromUtf8(pendingText.left(end)).split(QLatin1Char(' '));
                    pendingText.remove(0, end + 1);
                    ++lines;
                    // Lines are "added <item>", "pinned <item>", "marking <event> <item>" and
                    // "metamarking <op> <item>"; the marking maps are keyed by item. Other lines
                    // only count toward the kill point.
                    if (words[0] == QLatin1String("added"))
                        added.insert(words[1]);
                    else if (words[0] == QLatin1String("pinned"))
                        pinned.insert(words[1]);
                    else if (words[0] == QLatin1String("marking"))
                        markedEventsByItem.insert(words[2], words[1]);
                    else if (words[0] == QLatin1String("metamarking"))
                        markedOpsByItem.insert(words[2], words[1]);
                }
            }
            writer.kill();
            QVERIFY(writer.waitForFinished());

            sqlite3 *db = nullptr;
            // The file is opened read-write without create, so a missing database fails here
            // instead of producing an empty one.
            QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            // integrity_check returns the single row "ok" only when it finds no damage.
            QCOMPARE(column(db, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
            const QStringList itemList = column(db, "SELECT id FROM items");
            const QSet<QString> items(itemList.begin(), itemList.end());
            const QStringList queuedItems = column(db, "SELECT item_id FROM outbox");
            const QStringList queuedMeta = column(db, "SELECT json_extract(event_json, '$.item_id') FROM meta_outbox");
            const QStringList pinnedItems = column(db, "SELECT id FROM items WHERE is_pinned = 1");
            sqlite3_close(db);

            // Each item the writer reported as added must have survived the kill.
            for (const QString &id : std::as_const(added)) {
                QVERIFY2(items.contains(id), qPrintable(id));
                // Its sync event is still queued unless the writer had started marking it synced.
                QVERIFY2(queuedItems.contains(id) || markedEventsByItem.contains(id), qPrintable(id));
            }
            for (const QString &id : std::as_const(pinned)) {
                QVERIFY(pinnedItems.contains(id));
                // A pinned item's meta event stays queued unless a metamarking line was seen for
                // that item.
                QVERIFY2(queuedMeta.contains(id) || markedOpsByItem.contains(id), qPrintable(id));
            }
        }
        // The rounds must have reported at least six distinct items in total.
        QVERIFY(added.size() >= 6);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
