// The history tab's rules without any widget: what the list shows, labels and dates, the image grid's columns,
// the transfer overlay's rows, the poll's choice of what to put on the clipboard, and the capture actions.

#include "support/await_task.h"
#include "support/fake_history_core.h"
#include "support/fake_history_screen_core.h"

#include "application/clipboard_service.h"
#include "application/history/capture_actions.h"
#include "application/history/displayed_history.h"
#include "application/history/history_poller.h"
#include "application/history/item_rules.h"
#include "application/history/transfer_rows.h"
#include "application/team_state.h"
#include "infrastructure/settings/in_memory_settings_store.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace tandril;
using namespace tandril::testing;

namespace {

// A fixed instant in UTC, so every item age below is measured from the same moment and the rules
// under test receive it as their "now" instead of reading the clock.
const QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);

// Formats the moment that lies the given number of seconds before now as an ISO timestamp; a
// negative count gives a time in the future.
QString agoText(qint64 seconds)
{
    return now.addSecs(-seconds).toString(Qt::ISODate);
}

// Items default to one hour old and to an origin other than "this-device", which the poll fixture
// uses as its own id, so they count as remote unless a test says otherwise.
ClipboardItemPtr item(const QString &id,
                      const QString &type,
                      const QString &preview,
                      qint64 secondsAgo = 3600,
                      const QString &origin = QStringLiteral("other-device"))
{
    ClipboardItem::Fields fields;
    fields.id = id;
    fields.contentType = type;
    fields.originDeviceId = origin;
    fields.previewText = preview;
    fields.createdAt = agoText(secondsAgo);
    return std::make_shared<const ClipboardItem>(fields);
}

// A text item whose preview is its own id, so a search query matches these items only through
// their ids; the origin is left unset.
ClipboardItemPtr flagged(const QString &id, qint64 secondsAgo, bool pinned, bool favorite)
{
    ClipboardItem::Fields fields;
    fields.id = id;
    fields.contentType = QStringLiteral("TEXT");
    fields.previewText = id;
    fields.createdAt = agoText(secondsAgo);
    fields.isPinned = pinned;
    fields.isFavorite = favorite;
    return std::make_shared<const ClipboardItem>(fields);
}

// An item with only the given fields set.
ClipboardItem bare(const QString &type, const QString &preview, const QString &createdAt)
{
    // The creation time is stored verbatim, which lets a test hand in a string that does not parse
    // as a date.
    ClipboardItem::Fields fields;
    fields.contentType = type;
    fields.previewText = preview;
    fields.createdAt = createdAt;
    return ClipboardItem(fields);
}

// Only the origin device and group are set; the label rules read nothing else.
ClipboardItem fromDevice(const QString &origin, const QString &groupId = QString())
{
    ClipboardItem::Fields fields;
    fields.originDeviceId = origin;
    fields.groupId = groupId;
    return ClipboardItem(fields);
}

TeamModel team(const QString &id, const QString &name)
{
    TeamModel model;
    model.id = id;
    model.name = name;
    return model;
}

// Splits on single spaces and skips empty pieces, so ids("a  b") gives two ids and ids("") gives
// an empty list.
QStringList ids(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList idsOf(const QList<ClipboardItemPtr> &items)
{
    QStringList ids;
    for (const ClipboardItemPtr &i : items)
        ids.append(i->id);
    return ids;
}

// Second-based units for the item ages; a week, 7 * day, is the edge that the expiry rows test.
constexpr qint64 hour = 3600;
constexpr qint64 day = 24 * hour;

// An upload report that is 10 of 100 bytes done by default, with no error; the filename is derived
// from the id.
records::TransferProgressDto transfer(const QString &id, const QString &state, qint64 done = 10, qint64 total = 100)
{
    return records::TransferProgressDto{.id = id,
                                        .filename = id + QStringLiteral(".png"),
                                        .direction = QStringLiteral("upload"),
                                        .bytesDone = done,
                                        .bytesTotal = total,
                                        .state = state,
                                        .error = std::nullopt};
}

// The poll of one history screen over an in-memory history and clipboard.
struct PollFixture
{
    // The device and user ids must be in the settings before a test calls _loadDeviceId, which
    // reads them; one test overwrites the device id with an empty string first.
    PollFixture()
    {
        settings.set(QStringLiteral("mw_device_id"), QStringLiteral("this-device"));
        settings.set(QStringLiteral("mw_user_id"), QStringLiteral("user-1"));
    }
    // Runs one poll cycle to completion, so a test can step through polls one at a time.
    void pass()
    {
        auto task = poller._pollAndSync();
        test::awaitTask(task);
    }

    // The declaration order matters: members are built in this order, and notifier and poller hold
    // references to the members declared above them.
    FakeHistoryCore history;
    InMemorySettingsStore settings;
    ClipboardNotifier notifier{history, settings};
    FakeHistoryScreenCore core;
    FakeTextClipboard clipboard;
    HistoryPoller poller{notifier, core, clipboard, settings};
};

} // namespace

// Each slot pair named x_data and x is a data-driven Qt test: the first adds rows, the second
// fetches one row's columns per run.
class TestHistoryRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expiryLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("label"); // "" for none

        // Only https links take part in expiry; the rows below show a local path or a plain http
        // link getting no label. The rows read as a seven-day lifetime counted from creation: at 6
        // days 1 hour, 23 hours are left, giving "Expires in 23h".
        const QString link = QStringLiteral("https://store.example/o/a.png");
        QTest::newRow("6 days 1 hour old") << "IMAGE" << link << 6 * day + hour << "Expires in 23h";
        // 6 days 23.5 hours leaves 30 minutes, which is shown as "<1h" rather than as "0h".
        QTest::newRow("6 days 23.5 hours old") << "IMAGE" << link << 6 * day + 23 * hour + 1800 << "Expires in <1h";
        // 1 day 30 minutes leaves 5 days 23.5 hours, shown as "5d", so whole days are rounded
        // down. The lowercase type shows that the type is matched without regard to case.
        QTest::newRow("1 day 30 minutes old") << "image" << link << day + 1800 << "Expires in 5d";
        // One second left still counts as not expired; one second past the week flips to
        // "Expired".
        QTest::newRow("just under 7 days") << "IMAGE" << link << 7 * day - 1 << "Expires in <1h";
        QTest::newRow("one second over 7 days") << "IMAGE" << link << 7 * day + 1 << "Expired";
        // File references expire the same way as images: 6 days 23 hours left is shown as "6d".
        QTest::newRow("a stored file, 1 hour old") << "FILE_REFERENCE" << link << hour << "Expires in 6d";
        QTest::newRow("image without a link") << "IMAGE"
                                              << "/tmp/a.png" << 30 * day << "";
        QTest::newRow("plain http link") << "IMAGE"
                                         << "http://store.example/a.png" << 30 * day << "";
        // Text never gets an expiry label, even with an https link and an age of 30 days.
        QTest::newRow("a text item") << "TEXT" << link << 30 * day << "";
    }
    void expiryLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, preview);
        QFETCH(qint64, age);
        QFETCH(QString, label);
        // value_or turns "no label" into an empty string, which is how the label column writes
        // that case.
        QCOMPARE(s3ExpiryLabel(*item(QStringLiteral("i"), type, preview, age), now).value_or(QString()), label);
    }

    void expiryNeedsAReadableCreationTime()
    {
        // An https image whose creation time cannot be parsed gets no label at all, rather than
        // "Expired".
        const ClipboardItem stored =
            bare(QStringLiteral("IMAGE"), QStringLiteral("https://s/a.png"), QStringLiteral("yesterday"));
        QCOMPARE(s3ExpiryLabel(stored, now), std::nullopt);
    }

    void fileNamesAndSearchTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("searchText");

        // File names come from the last path segment, percent-decoded, and the search text of a
        // file reference is that name.
        QTest::newRow("percent-encoded name") << "FILE_REFERENCE"
                                              << "https://s.example/docs/Q3%20plan.pdf"
                                              << "Q3 plan.pdf"
                                              << "Q3 plan.pdf";
        // Decoding happens after the path has been split, so an encoded slash stays inside the
        // name instead of starting a new segment.
        QTest::newRow("encoded slash stays in the name") << "FILE_REFERENCE"
                                                         << "https://s.example/a/b%2Fc.txt"
                                                         << "b/c.txt"
                                                         << "b/c.txt";
        // A link with no path, or one that does not parse, falls back to the name "file" but has
        // an empty search text, so such items never match a query.
        QTest::newRow("link without a path") << "FILE_REFERENCE"
                                             << "https://s.example"
                                             << "file"
                                             << "";
        QTest::newRow("link that does not parse") << "FILE_REFERENCE"
                                                  << "https://[broken/x.pdf"
                                                  << "file"
                                                  << "";
        // A URL is searched by its last path segment, without the query string, not by its full
        // text.
        QTest::newRow("url matches on its last segment") << "URL"
                                                         << "https://example.org/news/report?x=1"
                                                         << "report"
                                                         << "report";
        QTest::newRow("text matches on its text") << "TEXT"
                                                  << "the quarterly report"
                                                  << "the quarterly report"
                                                  << "the quarterly report";
    }
    void fileNamesAndSearchTexts()
    {
        QFETCH(QString, type);
        QFETCH(QString, preview);
        QFETCH(QString, fileName);
        QFETCH(QString, searchText);
        const ClipboardItemPtr i = item(QStringLiteral("i"), type, preview);
        // fileNameOf is only checked for non-text rows, since a text preview is not a link.
        if (type != QLatin1String("TEXT"))
            QCOMPARE(fileNameOf(preview), fileName);
        QCOMPARE(searchTextOf(*i), searchText);
    }

    void displayedList_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("favouritesOnly");
        QTest::addColumn<QStringList>("shown");

        // The expected order puts the pinned old-pin first and keeps the rest in list order;
        // "expired", an 8-day-old https image, is dropped, while the 30-day-old old-pin stays
        // because text does not expire.
        QTest::newRow("everything, pinned first, expired gone")
            << "" << false << ids("old-pin fav report-text report-file report-url notes");
        QTest::newRow("favourites only") << "" << true << ids("old-pin fav");
        // The query is trimmed and matched without regard to case; it finds the text, the decoded
        // file name "Q3-report.pdf" and the URL's last segment.
        QTest::newRow("text, file name and url segment match")
            << "  REPORT " << false << ids("report-text report-file report-url");
        // No item matches "example", although it is the host of report-url, because hosts are not
        // part of the search text.
        QTest::newRow("a url's host does not match") << "example" << false << QStringList{};
        // Both filters apply together: old-pin is a favourite but its preview "old-pin" does not
        // contain "fav".
        QTest::newRow("search within favourites") << "fav" << true << ids("fav");
    }
    void displayedList()
    {
        QFETCH(QString, query);
        QFETCH(bool, favouritesOnly);
        QFETCH(QStringList, shown);
        const QList<ClipboardItemPtr> items{
            flagged(QStringLiteral("fav"), 10, false, true),
            item(QStringLiteral("report-text"), QStringLiteral("TEXT"), QStringLiteral("Monthly report draft")),
            item(QStringLiteral("expired"), QStringLiteral("IMAGE"), QStringLiteral("https://s/report.png"), 8 * day),
            item(QStringLiteral("report-file"),
                 QStringLiteral("FILE_REFERENCE"),
                 QStringLiteral("https://s/u/Q3-report.pdf")),
            item(QStringLiteral("report-url"), QStringLiteral("URL"), QStringLiteral("https://example.org/report")),
            item(QStringLiteral("notes"), QStringLiteral("TEXT"), QStringLiteral("notes")),
            flagged(QStringLiteral("old-pin"), 30 * day, true, true),
        };
        // The free function needs its namespace here because the slot of the same name would
        // otherwise hide it.
        QCOMPARE(idsOf(tandril::displayedList(items, query, favouritesOnly, now)), shown);
    }

    void recentItem_data()
    {
        QTest::addColumn<QList<ClipboardItemPtr>>("displayed");
        QTest::addColumn<QString>("recent");

        // A pinned item one second old, placed first, to show that pinned items are skipped when
        // the recent item is chosen.
        const auto pin = flagged(QStringLiteral("pin"), 1, true, false);
        // The recent window is shorter than a minute: 59 seconds counts and 60 does not.
        QTest::newRow("59 seconds old") << QList{pin, flagged(QStringLiteral("a"), 59, false, false)} << "a";
        QTest::newRow("60 seconds old") << QList{pin, flagged(QStringLiteral("a"), 60, false, false)} << "";
        // A creation time 30 seconds in the future still counts as recent.
        QTest::newRow("created in the future") << QList{flagged(QStringLiteral("a"), -30, false, false)} << "a";
        // Only the first unpinned item is looked at: "a" is 120 seconds old, so nothing is recent
        // even though "b" is 5 seconds old.
        QTest::newRow("only the first unpinned one counts")
            << QList{flagged(QStringLiteral("a"), 120, false, false), flagged(QStringLiteral("b"), 5, false, false)}
            << "";
        QTest::newRow("a new pinned item is never recent") << QList{pin} << "";
    }
    void recentItem()
    {
        QFETCH(QList<ClipboardItemPtr>, displayed);
        QFETCH(QString, recent);
        QCOMPARE(recentItemId(displayed, now), recent);
    }

    void datesInLocalTime()
    {
        // The test runs with TZ=Asia/Kolkata (UTC+05:30), see main().
        QCOMPARE(formatDate(QStringLiteral("2024-03-07T03:35:00Z")), QStringLiteral("2024-03-07 09:05"));
        // fmt gives the short month/day form and accepts fractional seconds: 03:35 UTC plus 5:30
        // is 09:05.
        QCOMPARE(fmt(QStringLiteral("2024-03-07T03:35:00.123456Z")), QStringLiteral("03/07 09:05"));
        // An explicit offset is honoured before conversion: 22:00+01:00 is 21:00 UTC, and plus
        // 5:30 that is 02:30 the next day, which here is also the next year.
        QCOMPARE(formatDate(QStringLiteral("2024-12-31T22:00:00+01:00")), QStringLiteral("2025-01-01 02:30"));
        // For text that does not parse, formatDate passes the input through unchanged, while fmt
        // returns an empty string.
        QCOMPARE(formatDate(QStringLiteral("not a date")), QStringLiteral("not a date"));
        QCOMPARE(fmt(QStringLiteral("not a date")), QString());
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The rows pin the breakpoints: over 900 gives 4 columns, 601 to 900 gives 3, and 600 or
        // less gives 2.
        QTest::newRow("901") << 901 << 4;
        QTest::newRow("900") << 900 << 3;
        QTest::newRow("601") << 601 << 3;
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("320") << 320 << 2;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        // Qualified for the same reason as displayedList above: the slot shares the function's
        // name.
        QCOMPARE(tandril::gridColumns(width), columns);
    }

    void labelsOfGroupsAndOrigins()
    {
        // Only non-empty group ids are counted; a list holding just an empty id reads as plain
        // "Groups", and {t1, "", t2} counts as 2.
        QCOMPARE(groupsChipLabel({}), QStringLiteral("Groups"));
        QCOMPARE(groupsChipLabel({QString()}), QStringLiteral("Groups"));
        QCOMPARE(groupsChipLabel({QStringLiteral("t1"), QString(), QStringLiteral("t2")}),
                 QStringLiteral("Groups (2)"));

        const ClipboardItem mine = fromDevice(QStringLiteral("dev"));
        QCOMPARE(originLabel(mine, QStringLiteral("dev")), QStringLiteral("This device"));
        QCOMPARE(originLabel(mine, QStringLiteral("other")), QStringLiteral("Another device"));
        const ClipboardItem unknown = fromDevice(QString());
        // An empty origin is never "This device", even when the current device id is empty too.
        QCOMPARE(originLabel(unknown, QString()), QStringLiteral("Another device"));

        // The group rules read the team list: a known team id gives the team's name, an id equal
        // to the user id gives "Personal", and any other id gives "Former team".
        TeamState teams;
        teams.teams = {team(QStringLiteral("t1"), QStringLiteral("Design"))};
        teams.loadedOnce = true;
        QCOMPARE(groupLabel(fromDevice(QString(), QStringLiteral("t1")), QStringLiteral("u"), teams),
                 QStringLiteral("Design"));
        QCOMPARE(groupLabel(fromDevice(QString(), QStringLiteral("u")), QStringLiteral("u"), teams),
                 QStringLiteral("Personal"));
        QCOMPARE(groupLabel(fromDevice(QString(), QStringLiteral("gone")), QStringLiteral("u"), teams),
                 QStringLiteral("Former team"));
    }

    void formerTeamsOnlyOnceTeamsWereLoaded()
    {
        // historyItem comes from the fake history support; the expected ids show that its third
        // argument is the item's group.
        const QList<ClipboardItemPtr> items{
            historyItem(QStringLiteral("a"), QStringLiteral("TEXT"), QStringLiteral("old2")),
            historyItem(QStringLiteral("b"), QStringLiteral("TEXT"), QStringLiteral("t1")),
            historyItem(QStringLiteral("c"), QStringLiteral("TEXT"), QStringLiteral("user")),
            historyItem(QStringLiteral("d")),
            historyItem(QStringLiteral("e"), QStringLiteral("TEXT"), QStringLiteral("old1")),
            historyItem(QStringLiteral("f"), QStringLiteral("TEXT"), QStringLiteral("old2"))};
        TeamState teams;
        teams.teams = {team(QStringLiteral("t1"), QStringLiteral("Design"))};
        // Before the teams have been loaded once, no group counts as former, even ones missing
        // from the list.
        QVERIFY(formerTeamIds(items, QStringLiteral("user"), teams).isEmpty());
        teams.loadedOnce = true;
        // Once loaded, the known team t1, the personal group "user" and the item without a group
        // are left out; old2 appears twice but is listed once, in order of first appearance.
        QCOMPARE(formerTeamIds(items, QStringLiteral("user"), teams).toList(), ids("old2 old1"));
    }

    void placeholdersOfLoadedItemsAreHidden()
    {
        // A placeholder whose item id is already in the loaded list is hidden, so an item is not
        // shown twice while it arrives.
        const QList<records::IncomingPlaceholderDto> placeholders{{.itemId = QStringLiteral("landed")},
                                                                  {.itemId = QStringLiteral("coming")}};
        const QList<records::IncomingPlaceholderDto> shown =
            placeholdersToShow(placeholders, {historyItem(QStringLiteral("landed"))});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().itemId, QStringLiteral("coming"));
    }

    void transferRowLabels_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("label");

        // A total of zero or less counts as unknown: fraction() returns -1 and the label shows
        // only the bytes done.
        QTest::newRow("unknown total") << 512LL << 0LL << "running"
                                       << "" << -1.0 << "512 B";
        // Sizes step by 1024 with one decimal: 1536 B is 1.5 KB and 3145728 B is 3.0 MB.
        QTest::newRow("kilobytes of megabytes") << 1536LL << 3145728LL << "running"
                                                << "" << 1536.0 / 3145728 << "1.5 KB / 3.0 MB";
        QTest::newRow("exactly one megabyte") << 1048576LL << -1LL << "running"
                                              << "" << -1.0 << "1.0 MB";
        // 1023 bytes stays in bytes; only 1024 or more moves up to KB.
        QTest::newRow("1023 bytes") << 1023LL << 2048LL << "running"
                                    << "" << 1023.0 / 2048 << "1023 B / 2.0 KB";
        // The fraction is capped at 1 when more than the total is done, but the label shows the
        // raw numbers.
        QTest::newRow("more than the total") << 300LL << 200LL << "running"
                                             << "" << 1.0 << "300 B / 200 B";
        // Finished and failed rows replace the size with "Done", the error text, or "Error" when
        // the error text is empty.
        QTest::newRow("done") << 200LL << 200LL << "done"
                              << "" << 1.0 << "Done";
        QTest::newRow("error with text") << 1LL << 2LL << "error"
                                         << "disk full" << 0.5 << "disk full";
        QTest::newRow("error without text") << 1LL << 2LL << "error"
                                            << "" << 0.5 << "Error";
    }
    void transferRowLabels()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, state);
        QFETCH(QString, error);
        QFETCH(double, fraction);
        QFETCH(QString, label);
        records::TransferProgressDto dto = transfer(QStringLiteral("t"), state, done, total);
        // The error stays nullopt for rows with an empty error column, so "Error" is tested with
        // no error set at all.
        if (!error.isEmpty())
            dto.error = error;
        const TransferRow row = TransferRow::fromDto(dto);
        QCOMPARE(row.fraction(), fraction);
        QCOMPARE(row.sizeLabel(), label);
    }

    void transferRowsFollowThePolls()
    {
        QList<TransferRow> rows;
        QVERIFY(!applyTransferReports(rows, {})); // nothing at all: no redraw

        // Any report that adds or changes rows returns true, meaning the overlay needs a redraw.
        QVERIFY(applyTransferReports(rows,
                                     {transfer(QStringLiteral("a"), QStringLiteral("running")),
                                      transfer(QStringLiteral("b"), QStringLiteral("running"))}));
        // b finishes and is reported twice; a stops being reported while running.
        QVERIFY(applyTransferReports(rows, {transfer(QStringLiteral("b"), QStringLiteral("done"), 100)}));
        // a was left out of this report but is kept, since it was last seen running; b is updated
        // in place and keeps its position.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].id, QStringLiteral("a"));
        QCOMPARE(rows[1].sizeLabel(), QStringLiteral("Done"));
        QVERIFY(applyTransferReports(rows,
                                     {transfer(QStringLiteral("b"), QStringLiteral("done"), 100),
                                      transfer(QStringLiteral("c"), QStringLiteral("error"))}));
        // Reporting b as done a second time does not add a second row; c is added after it.
        QCOMPARE(rows.size(), 3);
        // The first poll that leaves the finished ones out drops them; the silent running one stays.
        QVERIFY(applyTransferReports(rows, {}));
        // Rows in a finished state, done or error, are dropped by the first report that leaves
        // them out.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].id, QStringLiteral("a"));
        // The row that is kept holds the byte count from its last report, 10 of 100.
        QCOMPARE(rows[0].bytesDone, 10);
    }

    void pollWithoutDeviceIdDoesNothing()
    {
        PollFixture f;
        // An empty device id in the settings must switch the poll off entirely.
        f.settings.set(QStringLiteral("mw_device_id"), QString());
        f.history.items = {item(QStringLiteral("r"), QStringLiteral("TEXT"), QStringLiteral("remote"))};
        f.core.placeholders = {{.itemId = QStringLiteral("p")}};
        f.poller._loadDeviceId();
        f.pass();
        f.pass();
        // Neither the history, the screen core nor the placeholder list was touched over two
        // passes.
        QVERIFY(f.history.calls.isEmpty());
        QVERIFY(f.core.calls.isEmpty());
        QVERIFY(f.poller.placeholders().isEmpty());
    }

    void pollPlacesOnlyTheNewestNewRemoteItem()
    {
        PollFixture f;
        f.poller._loadDeviceId();
        f.history.items = {item(QStringLiteral("old"), QStringLiteral("TEXT"), QStringLiteral("from before"), 30)};
        // The core's placeholders are fetched on each pass and published through the poller.
        f.core.placeholders = {{.itemId = QStringLiteral("p"), .contentType = QStringLiteral("IMAGE")}};
        QSignalSpy placeholders(&f.poller, &HistoryPoller::placeholdersChanged);
        f.pass();
        // Items present at the first pass are only recorded as seen and never written to the
        // clipboard.
        QVERIFY2(f.clipboard.writes.isEmpty(), "the first pass only records what is there");
        QCOMPARE(f.poller.placeholders().size(), 1);
        // One change of placeholders gives exactly one signal.
        QCOMPARE(placeholders.count(), 1);

        // Two items arrive from elsewhere, one of them seconds old: only the newer is placed, and only once.
        f.history.items.prepend(item(QStringLiteral("older"), QStringLiteral("TEXT"), QStringLiteral("second"), 20));
        f.history.items.prepend(item(QStringLiteral("newest"), QStringLiteral("TEXT"), QStringLiteral("first"), 2));
        f.pass();
        // The second pass shows that an item already placed is not placed again.
        f.pass();
        QCOMPARE(f.clipboard.writes, QStringList{QStringLiteral("first")});
        // The older of the two new items is marked as seen even though it was not placed, so a
        // later pass will not place it either.
        QVERIFY(f.poller.placement().hasSeen(QStringLiteral("older")));
    }

    void pollNeverPlacesOverANewerLocalCopyOrThisDevicesItems()
    {
        PollFixture f;
        f.poller._loadDeviceId();
        // A first pass on the empty history, so the items added next count as new.
        f.pass();
        // The remote item is 8 seconds old and this device's own item is 5, so the remote one is
        // older than the local copy and is not placed.
        f.history.items = {item(QStringLiteral("local"),
                                QStringLiteral("TEXT"),
                                QStringLiteral("mine"),
                                5,
                                QStringLiteral("this-device")),
                           item(QStringLiteral("remote"), QStringLiteral("TEXT"), QStringLiteral("theirs"), 8)};
        f.pass();
        QVERIFY(f.clipboard.writes.isEmpty());

        // Items from this device are never placed, however new they are.
        f.history.items.prepend(item(QStringLiteral("mine-again"),
                                     QStringLiteral("TEXT"),
                                     QStringLiteral("mine too"),
                                     1,
                                     QStringLiteral("this-device")));
        f.pass();
        QVERIFY(f.clipboard.writes.isEmpty());

        // A remote item newer than every local one is written to the clipboard as its preview
        // text.
        f.history.items.prepend(item(QStringLiteral("later"), QStringLiteral("TEXT"), QStringLiteral("theirs 2"), 0));
        f.pass();
        QCOMPARE(f.clipboard.writes, QStringList{QStringLiteral("theirs 2")});
    }

    void placementByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("call"); // "" when nothing is placed

        // Images and files go to the core's copy calls, never to the text clipboard; an image is
        // only copied when it has an https link, and the type is matched without regard to case.
        QTest::newRow("stored image") << "image"
                                      << "https://s/i/a.png"
                                      << "copyImage:https://s/i/a.png";
        QTest::newRow("image without a link") << "IMAGE"
                                              << "a.png"
                                              << "";
        QTest::newRow("file") << "FILE_REFERENCE"
                              << "https://s/f/Q3%20plan.pdf"
                              << "copyFile:https://s/f/Q3%20plan.pdf:Q3 plan.pdf";
        // A file link with an empty path is not copied at all, while a link that does not parse is
        // still copied under the fallback name "file".
        QTest::newRow("file link with an empty path") << "FILE_REFERENCE"
                                                      << "https://s.example"
                                                      << "";
        QTest::newRow("file link that does not parse") << "FILE_REFERENCE"
                                                       << "https://[x/y"
                                                       << "copyFile:https://[x/y:file";
        // HTML and empty text lead to no placement of any kind.
        QTest::newRow("html") << "HTML"
                              << "<b>x</b>"
                              << "";
        QTest::newRow("empty text") << "TEXT"
                                    << ""
                                    << "";
    }
    void placementByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, preview);
        QFETCH(QString, call);
        PollFixture f;
        f.poller._loadDeviceId();
        // The first pass records an empty history, so the item set next is new on the second pass.
        f.pass();
        f.history.items = {item(QStringLiteral("x"), type, preview, 0)};
        // Clearing here leaves only the calls made by the second pass.
        f.core.calls.clear();
        f.pass();
        const QStringList copies = f.core.calls.filter(QStringLiteral("copy"));
        // value(0) gives an empty string when no copy call was made, which matches the empty call
        // column.
        QCOMPARE(copies.value(0), call);
        // Every row in this table stays off the text clipboard, including the empty text.
        QVERIFY(f.clipboard.writes.isEmpty());
    }

    void initialLoadCapturesOnlyIntoAnEmptyHistory()
    {
        PollFixture f;
        // The capture shares the fixture's notifier, core, clipboard and settings, so its writes
        // go to the same fakes the poll reads.
        CaptureActions capture(f.notifier, f.core, f.clipboard, f.settings);
        f.clipboard.current = QStringLiteral(" first words ");
        // Silent capture is passed in as the action _initialLoad runs, so the first load makes no
        // user message.
        auto silently = [&capture]() { return capture._captureClipboard(true); };
        auto first = f.poller._initialLoad(silently);
        test::awaitTask(first);
        // With an empty history, the personal groups are normalized first and then the clipboard
        // text is added unchanged, surrounding spaces included, as TEXT from this device.
        QCOMPARE(f.core.calls,
                 (QStringList{QStringLiteral("normalizePersonalGroups"),
                              QStringLiteral("add: first words :TEXT:this-device")}));

        f.history.items = {historyItem(QStringLiteral("a"))};
        f.core.calls.clear();
        auto second = f.poller._initialLoad(silently);
        test::awaitTask(second);
        // When the history already holds items, only the normalization runs and nothing is
        // captured.
        QCOMPARE(f.core.calls, ids("normalizePersonalGroups"));
    }

    void captureMessages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message"); // "" for none
        QTest::addColumn<bool>("reloads");

        // Text capture reports success and reloads the history; blank or absent text reports
        // "Clipboard is empty" and does not reload.
        QTest::newRow("text") << "text"
                              << "hello"
                              << "Captured from clipboard" << true;
        QTest::newRow("blank text") << "text"
                                    << "   "
                                    << "Clipboard is empty" << false;
        QTest::newRow("no text") << "text"
                                 << "<none>"
                                 << "Clipboard is empty" << false;
        // Silent capture sends no message in either case but still reloads after capturing text.
        QTest::newRow("blank text, silently") << "silent"
                                              << "  "
                                              << "" << false;
        QTest::newRow("text, silently") << "silent"
                                        << "x"
                                        << "" << true;
        QTest::newRow("image") << "image"
                               << "png"
                               << "Image uploaded and saved" << true;
        QTest::newRow("no image") << "image"
                                  << ""
                                  << "No image found on clipboard" << false;
        // Image and file failures put the core's failure text into the message.
        QTest::newRow("image fails") << "image"
                                     << "fail"
                                     << "Image capture failed: bucket gone" << false;
        QTest::newRow("three files") << "files"
                                     << "3"
                                     << "3 file(s) uploaded" << true;
        QTest::newRow("no files") << "files"
                                  << "0"
                                  << "No files found on clipboard" << false;
        QTest::newRow("files fail") << "files"
                                    << "fail"
                                    << "File capture failed: bucket gone" << false;
        // A failed text capture sends no message and does not reload.
        QTest::newRow("text fails quietly") << "text"
                                            << "fail"
                                            << "" << false;
    }
    void captureMessages()
    {
        QFETCH(QString, action);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(bool, reloads);
        PollFixture f;
        CaptureActions capture(f.notifier, f.core, f.clipboard, f.settings);
        QSignalSpy messages(&capture, &CaptureActions::message);
        if (setup == QLatin1String("fail"))
            f.core.failure = QStringLiteral("bucket gone");
        if (setup != QLatin1String("<none>"))
            f.clipboard.current = setup;
        if (setup == QLatin1String("png"))
            f.core.clipboardImage = QByteArray("\x89PNG....");
        else if (setup == QLatin1String(""))
            f.core.clipboardImage = QByteArray();
        // toInt gives 0 for text that is not a number, so only numeric setups add files.
        for (int i = 0; i < setup.toInt(); ++i)
            f.core.clipboardFiles.append(QStringLiteral("f%1").arg(i));

        // Picks the capture method named by the action; "text" and "silent" both use
        // _captureClipboard, differing in the silent flag.
        QCoro::Task<> task = action == QLatin1String("image") ? capture._captureImageFromClipboard()
                             : action == QLatin1String("files")
                                 ? capture._captureFilesFromClipboard()
                                 : capture._captureClipboard(action == QLatin1String("silent"));
        test::awaitTask(task);
        // At most one message is sent per capture.
        QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages.first().first().toString(), message);
        // A reload is detected by a getHistory call on the history fake.
        QCOMPARE(f.history.calls.contains(QStringLiteral("getHistory")), reloads);
        if (setup == QLatin1String("png"))
            QVERIFY(f.core.calls.contains(QStringLiteral("uploadBinary:8:IMAGE:png:this-device")));
    }
};

int main(int argc, char **argv)
{
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    // TZ is set and tzset is called before the application and the tests start, so the local-time
    // conversions in datesInLocalTime use UTC+05:30.
    QCoreApplication app(argc, argv);
    TestHistoryRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_history_rules.moc"
