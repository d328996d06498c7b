/*
 * Tests the tandril history engine through the Device fixture and FakeServer. Each test opens a
 * fresh database file in one temporary directory. The tests cover schema upgrades, text
 * classification, newest-item deduplication, which events each change queues, upload reservation,
 * queue marking and retention. They also cover rejection of malformed replay pages, idempotent
 * replay, convergence between devices and a teammate, reads by group, wipe, and suppression of
 * echoed clipboard content. Helper functions turn history into strings, so a single comparison
 * covers order, group and flags.
 */
#include "engine_fixture.h"

#include "storage/migrations.h"

#include "tandril/failure.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tandril;
using namespace tandril::testing;

namespace {

// Builds a list from UTF-8 literals so expected rows can be written inline in QCOMPARE.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// What a device shows, in order: preview, scope and flags of every item.
QStringList snapshot(Device &device, const QStringList &groups = {})
{
    // Each row is "preview|group|flags" with P before F. A personal item has an empty group, so
    // "x||P" is a pinned personal item and "x|team|" is a team copy without flags.
    QStringList rows;
    const auto items =
        groups.isEmpty() ? device.engine.history(1000, 0) : device.engine.historyByGroups(groups, 1000, 0);
    for (const auto &item : items)
        rows.append(QStringLiteral("%1|%2|%3%4")
                        .arg(item.previewText,
                             item.groupId,
                             item.isPinned ? QStringLiteral("P") : QString(),
                             item.isFavorite ? QStringLiteral("F") : QString()));
    return rows;
}

QJsonObject parse(const QString &json)
{
    // Text that is not a JSON object yields an empty object, so field lookups then give empty
    // values.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QString idOf(Device &device, const QString &preview)
{
    // Returns the first match in history order, or an empty string; tests use the empty result to
    // show that an item is gone.
    for (const auto &item : device.engine.history(1000, 0)) {
        if (item.previewText == preview)
            return item.id;
    }
    return {};
}

} // namespace

class TestHistoryEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Incremented before use, so the paths are db1.sqlite, db2.sqlite and so on, and every test
    // gets its own file in m_dir.
    int m_files = 0;

    static QByteArray contentOf(Device &device, const QString &itemId)
    {
        // Reads the stored bytes directly from item_contents; no row gives an empty array, which
        // shows the content was removed with its item.
        core::Statement select = device.db->prepare("SELECT content FROM item_contents WHERE item_id = ?1");
        select.bind(1, itemId);
        return select.step() ? select.blob(0) : QByteArray();
    }

    QString newPath() { return m_dir.filePath(QStringLiteral("db%1.sqlite").arg(++m_files)); }

private Q_SLOTS:
    void migratesFromEveryEarlierVersion_data()
    {
        QTest::addColumn<int>("fromVersion");
        // One data row per schema version below the latest one.
        for (int version = 0; version < core::latestSchemaVersion(); ++version)
            QTest::addRow("from version %d", version) << version;
    }
    void migratesFromEveryEarlierVersion()
    {
        QFETCH(int, fromVersion);
        const QString path = newPath();
        {
            // The database is built only up to fromVersion, as the next compare checks; the scope
            // closes it before Device reopens the same file.
            auto old = core::Database::open(path, fromVersion);
            QCOMPARE(old->userVersion(), fromVersion);
            // The seeded rows use the settings table from version 1 on and the items table with
            // inline content from version 2 on.
            if (fromVersion >= 1)
                old->exec("INSERT INTO settings (key, value) VALUES ('kept', 'yes')");
            if (fromVersion >= 2)
                old->exec("INSERT INTO items (id, content_type, content_hash, content, payload_size_bytes, "
                          "preview_text, origin_device_id, created_at, created_at_ms) "
                          "VALUES ('old-item', 'TEXT', 'h', X'6f6c64', 3, 'old', 'd', '2025-01-01T00:00:00.000Z', 1)");
        }
        // Opening through Device must upgrade the file to the latest version and keep the seeded
        // rows.
        Device device(path, QStringLiteral("d"));
        QCOMPARE(device.db->userVersion(), core::latestSchemaVersion());
        if (fromVersion >= 1)
            QCOMPARE(device.settings.get(QStringLiteral("kept")), QStringLiteral("yes"));
        if (fromVersion >= 2) {
            QCOMPARE(device.previews(), QStringList{QStringLiteral("old")});
            // The content moved out of the row and goes with its item.
            QCOMPARE(contentOf(device, QStringLiteral("old-item")), QByteArray("old"));
            // Removing the migrated item must also delete its moved content row.
            device.engine.remove(QStringLiteral("old-item"), device.id);
            QCOMPARE(contentOf(device, QStringLiteral("old-item")), QByteArray());
        }
        // Every table of the latest schema works.
        device.add(QStringLiteral("new"));
        device.engine.setPinned(idOf(device, QStringLiteral("new")), device.id, true);
        // An empty page applies zero events.
        QCOMPARE(device.engine.applyReplayEvents(QStringLiteral("[]")), 0U);
        QVERIFY(device.engine.incomingPlaceholders().isEmpty());
        QVERIFY(device.engine.transfers().isEmpty());
        QCOMPARE(device.engine.watermark(), 0);
    }

    void refusesADatabaseFromANewerCore()
    {
        const QString path = newPath();
        // Sets a user_version above any known schema; opening it again must throw Failure.
        core::Database::open(path)->exec("PRAGMA user_version = 999");
        QVERIFY_THROWS_EXCEPTION(Failure, core::Database::open(path));
    }

    void textIsClassified_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        // Only text that is a single http or https link once blanks are trimmed counts as URL, and
        // the scheme is matched case-insensitively.
        QTest::newRow("plain") << "hello"
                               << "TEXT";
        QTest::newRow("https link") << "https://example.org/a?b=c"
                                    << "URL";
        QTest::newRow("link with blanks around") << "  http://example.org \n"
                                                 << "URL";
        QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.ORG"
                                           << "URL";
        QTest::newRow("link inside text") << "see https://example.org"
                                          << "TEXT";
        QTest::newRow("two links") << "https://a.org https://b.org"
                                   << "TEXT";
        QTest::newRow("other scheme") << "ftp://example.org"
                                      << "TEXT";
    }
    void textIsClassified()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QCOMPARE(core::textContent(text).contentType, type);
    }

    void addingDeduplicatesAgainstTheNewestItem_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        // Only the newest item is compared: "a","a" stores one item, while "a","b","a" stores
        // three. Blanks count, so "a" and "a " are different. Expected lists are newest first.
        QTest::newRow("same text twice") << texts({"a", "a"}) << texts({"a"});
        QTest::newRow("same text after another") << texts({"a", "b", "a"}) << texts({"a", "b", "a"});
        QTest::newRow("blanks differ") << texts({"a", "a "}) << texts({"a ", "a"});
    }
    void addingDeduplicatesAgainstTheNewestItem()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        Device device(newPath(), QStringLiteral("d"));
        for (const QString &text : added)
            device.add(text);
        QCOMPARE(device.previews(), expected);
        // With no groups active, each stored item queues exactly one payload.
        QCOMPARE(device.engine.pendingPayloads().size(), expected.size());
    }

    void emptyOrUnknownContentIsRefused()
    {
        Device device(newPath(), QStringLiteral("d"));
        // Empty text and an unknown content type both throw and leave history empty.
        QVERIFY_THROWS_EXCEPTION(Failure, device.engine.add(core::textContent(QString()), device.id));
        QVERIFY_THROWS_EXCEPTION(Failure, device.engine.add({QStringLiteral("VIDEO"), "x", {}, {}, {}}, device.id));
        QVERIFY(device.previews().isEmpty());
    }

    void syncScopeDecidesWhatIsQueued()
    {
        Device device(newPath(), QStringLiteral("dev-a"));
        // Blank entries and the repeated t1 are dropped, leaving t1 and t2, so one add queues
        // three events: t1, t2 and the personal one.
        device.settings.set(QStringLiteral("active_group_ids"), QStringLiteral(",t1,,t2,t1"));
        const QString shared = device.add(QStringLiteral("shared"));

        QStringList groups;
        QSet<QString> eventIds;
        for (const QString &payload : device.engine.pendingPayloads()) {
            const QJsonObject event = parse(payload);
            QCOMPARE(event[QStringLiteral("item_id")].toString(), shared);
            QCOMPARE(event[QStringLiteral("event_type")].toString(), QStringLiteral("ITEM_ADDED"));
            QCOMPARE(event[QStringLiteral("origin_device_id")].toString(), QStringLiteral("dev-a"));
            QCOMPARE(event[QStringLiteral("preview_text")].toString(), QStringLiteral("shared"));
            groups.append(event[QStringLiteral("group_id")].toString());
            eventIds.insert(event[QStringLiteral("event_id")].toString());
        }
        // Newest first, so the application, posting from the end, sends the personal event first.
        QCOMPARE(groups, (texts({"t2", "t1", ""})));
        // Each copy of the item gets its own event id.
        QCOMPARE(eventIds.size(), 3);

        // While sync is off nothing is queued, and the item never leaves, even after sync is back on.
        device.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        const QString offline = device.add(QStringLiteral("offline"));
        device.engine.setPinned(shared, device.id, true);
        device.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("true"));
        device.engine.setPinned(offline, device.id, true);
        device.engine.remove(offline, device.id);
        QCOMPARE(device.engine.pendingPayloads().size(), 3);
        QVERIFY(device.engine.pendingMetaEvents().isEmpty());

        // Text too long to sync stays on the device.
        device.add(QString(core::HistoryEngine::MaxSyncedTextBytes + 1, QLatin1Char('x')));
        QCOMPARE(device.engine.pendingPayloads().size(), 3);
        QCOMPARE(device.engine.status().outboundQueueDepth, 3U);
    }

    // Receivers show an announced upload until the item with the announced id arrives.
    void anUploadIsAnnouncedUnderTheIdItsItemGets()
    {
        Device device(newPath(), QStringLiteral("dev-a"));
        device.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("t1"));
        const QByteArray image("png bytes");
        // Reserving by content hash returns the id the item will get and the groups to announce,
        // personal first, which is the reverse of the payload order.
        const auto reserved = device.engine.reserveUpload(core::contentHash(image), device.id);
        QCOMPARE(reserved.groupIds, (texts({"", "t1"})));
        const core::NewContent uploaded{QStringLiteral("IMAGE"), image, QStringLiteral("https://link"), {}, {}};
        // The uploaded item is stored under the reserved id and queues one payload per reserved
        // group.
        QCOMPARE(device.engine.addUploaded(uploaded, device.id, reserved.itemId).itemId, reserved.itemId);
        QCOMPARE(device.engine.pendingPayloads().size(), 2);
        for (const QString &payload : device.engine.pendingPayloads())
            QCOMPARE(parse(payload)[QStringLiteral("item_id")].toString(), reserved.itemId);

        // The same content again: its item is already synced, so nothing is announced and nothing queued.
        const auto again = device.engine.reserveUpload(core::contentHash(image), device.id);
        QCOMPARE(again.itemId, reserved.itemId);
        QVERIFY(again.groupIds.isEmpty());

        // A captured image waiting for its upload keeps its id.
        device.clock.advance(1000);
        const QByteArray captured("captured png");
        const QString waiting =
            device.engine.add({QStringLiteral("IMAGE"), captured, QString(), {}, {}}, device.id).itemId;
        // A captured image without a link is found by its hash, so the upload reuses its id.
        QCOMPARE(device.engine.reserveUpload(core::contentHash(captured), device.id).itemId, waiting);

        // While sync is off there is nobody to tell.
        device.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        // With sync off, no groups are returned even for new content.
        QVERIFY(device.engine.reserveUpload(core::contentHash("other"), device.id).groupIds.isEmpty());
    }

    // Content captured while sync was off shows the link of its later upload, and still never leaves the device.
    void anUploadGivesAnItemCapturedOfflineItsLink_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("image") << QStringLiteral("IMAGE");
        QTest::newRow("file") << QStringLiteral("FILE_REFERENCE");
    }
    void anUploadGivesAnItemCapturedOfflineItsLink()
    {
        QFETCH(QString, type);
        Device device(newPath(), QStringLiteral("dev-a"));
        device.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("false"));
        const QByteArray content("captured bytes");
        const QString captured = device.engine.add({type, content, QString(), {}, {}}, device.id).itemId;
        // The image has no link and no text yet, so its row is blank: "||".
        QCOMPARE(snapshot(device), texts({"||"}));

        device.settings.set(QStringLiteral("sync_enabled"), QStringLiteral("true"));
        const auto reserved = device.engine.reserveUpload(core::contentHash(content), device.id);
        QCOMPARE(reserved.itemId, captured);
        // The item was captured offline, so nothing is announced even though sync is now on.
        QVERIFY(reserved.groupIds.isEmpty());
        const core::NewContent uploaded{type, content, QStringLiteral("https://link"), {}, {}};
        QCOMPARE(device.engine.addUploaded(uploaded, device.id, reserved.itemId).itemId, captured);
        // The upload's link becomes the item's preview, and nothing is queued for it.
        QCOMPARE(snapshot(device), texts({"https://link||"}));
        QVERIFY(device.engine.pendingPayloads().isEmpty());

        // Uploaded once more: the item keeps its first link.
        const core::NewContent again{type, content, QStringLiteral("https://again"), {}, {}};
        // A second upload for the same id returns that id and leaves the first link in place.
        QCOMPARE(device.engine.addUploaded(again, device.id, captured).itemId, captured);
        QCOMPARE(snapshot(device), texts({"https://link||"}));
    }

    void markingRemovesFromTheQueues()
    {
        Device device(newPath(), QStringLiteral("d"));
        device.add(QStringLiteral("one"));
        const QString two = device.add(QStringLiteral("two"));
        device.engine.setFavorite(two, device.id, true);
        device.engine.setPinned(two, device.id, true);

        const QStringList payloads = device.engine.pendingPayloads();
        // Payloads are newest first, so the first one is the event for "two".
        QCOMPARE(parse(payloads.first())[QStringLiteral("preview_text")].toString(), QStringLiteral("two"));
        device.engine.markSynced(parse(payloads.first())[QStringLiteral("event_id")].toString());
        // An unknown event id is ignored without throwing.
        device.engine.markSynced(QStringLiteral("no-such-event"));
        QCOMPARE(device.engine.pendingPayloads(), payloads.mid(1));

        const QStringList meta = device.engine.pendingMetaEvents();
        // Favoriting and then pinning queue two meta events. Unlike payloads, they come out oldest
        // first, so ITEM_FAVORITED leads.
        QCOMPARE(meta.size(), 2);
        const QJsonObject first = parse(meta.first());
        // QJsonObject::keys is sorted, so this fixes the exact set of six fields a meta event
        // carries.
        QCOMPARE(first.keys(), (texts({"event_id", "event_type", "group_id", "item_id", "op_id", "payload"})));
        QCOMPARE(first[QStringLiteral("event_type")].toString(), QStringLiteral("ITEM_FAVORITED"));
        QCOMPARE(first[QStringLiteral("payload")].toObject()[QStringLiteral("favorite")].toBool(), true);
        // Meta events are marked by op_id, not by event_id.
        device.engine.markMetaEventSynced(first[QStringLiteral("op_id")].toString());
        QCOMPARE(device.engine.pendingMetaEvents(), meta.mid(1));
        // With one payload and one meta event still queued, status reports pending.
        QCOMPARE(device.engine.status().state, QStringLiteral("pending"));
    }

    void changesToUnknownItems()
    {
        Device device(newPath(), QStringLiteral("d"));
        // Pinning or favoriting an unknown id throws; removing one does not throw and queues no
        // meta event.
        QVERIFY_THROWS_EXCEPTION(Failure, device.engine.setPinned(QStringLiteral("nope"), device.id, true));
        QVERIFY_THROWS_EXCEPTION(Failure, device.engine.setFavorite(QStringLiteral("nope"), device.id, true));
        device.engine.remove(QStringLiteral("nope"), device.id);
        device.engine.removePersonal(QStringLiteral("nope"), device.id);
        QVERIFY(device.engine.pendingMetaEvents().isEmpty());
        // A negative limit or offset throws.
        QVERIFY_THROWS_EXCEPTION(Failure, device.engine.history(-1, 0));
        QVERIFY_THROWS_EXCEPTION(Failure, device.engine.history(10, -5));
    }

    void pinnedItemsComeFirstAndSurviveRetention()
    {
        Device device(newPath(), QStringLiteral("d"));
        // With a limit of 3, the plain items 6, 5 and 4 are kept and 3 is dropped. Pinned 1 leads
        // the list, and favorite 2 stays even though it is older than the three kept.
        device.settings.set(QStringLiteral("history_max_items"), QStringLiteral("3"));
        const QString first = device.add(QStringLiteral("1"));
        device.engine.setPinned(first, device.id, true);
        const QString second = device.add(QStringLiteral("2"));
        device.engine.setFavorite(second, device.id, true);
        for (const char *text : {"3", "4", "5", "6"})
            device.add(QString::fromLatin1(text));
        QCOMPARE(device.previews(), (texts({"1", "6", "5", "4", "2"})));
        // Limit 2 at offset 1 skips pinned "1" and returns "6" and "5".
        QCOMPARE(device.engine.history(2, 1).size(), 2);
        QCOMPARE(device.engine.history(2, 1).first().previewText, QStringLiteral("6"));
    }

    void malformedPagesChangeNothing_data()
    {
        QTest::addColumn<QString>("page");
        // A valid ITEM_ADDED event is used as the first element of some pages, so those pages fail
        // only on a later element. Even the valid element must then not be applied.
        const QString added = QStringLiteral(
            R"({"sequence_num":1,"event_id":"e1","event_type":"ITEM_ADDED","item_id":"i1","group_id":"",)"
            R"("payload":{"content_type":"TEXT","preview_text":"x","created_at":"2026-01-01T00:00:00.000Z"}})");
        QTest::newRow("not JSON") << "[{";
        QTest::newRow("an object") << "{}";
        // The valid event followed by the number 3 must be rejected as a whole.
        QTest::newRow("element not an object") << QString(QStringLiteral("[") + added + QStringLiteral(",3]"));
        QTest::newRow("sequence missing")
            << R"([{"event_id":"e","event_type":"ITEM_DELETED","item_id":"i","group_id":""}])";
        QTest::newRow("sequence a fraction")
            << R"([{"sequence_num":1.5,"event_id":"e","event_type":"ITEM_DELETED","item_id":"i","group_id":""}])";
        QTest::newRow("sequence negative")
            << R"([{"sequence_num":-1,"event_id":"e","event_type":"ITEM_DELETED","item_id":"i","group_id":""}])";
        QTest::newRow("event id a number")
            << R"([{"sequence_num":2,"event_id":7,"event_type":"ITEM_DELETED","item_id":"i","group_id":""}])";
        QTest::newRow("group missing")
            << R"([{"sequence_num":2,"event_id":"e","event_type":"ITEM_DELETED","item_id":"i"}])";
        // The second ITEM_ADDED lacks preview_text; the valid first event must not land either.
        QTest::newRow("added without preview")
            << QString(QStringLiteral("[") + added +
                       QStringLiteral(R"(,{"sequence_num":2,"event_id":"e2","event_type":"ITEM_ADDED","item_id":"i2",)"
                                      R"("group_id":"","payload":{"content_type":"TEXT","created_at":"x"}}])"));
        QTest::newRow("added with unknown type")
            << R"([{"sequence_num":2,"event_id":"e2","event_type":"ITEM_ADDED","item_id":"i2","group_id":"",)"
               R"("payload":{"content_type":"VIDEO","preview_text":"p","created_at":"x"}}])";
    }
    void malformedPagesChangeNothing()
    {
        QFETCH(QString, page);
        Device device(newPath(), QStringLiteral("d"));
        device.add(QStringLiteral("before"));
        const QStringList before = snapshot(device);
        // Every malformed page throws Failure and leaves both history and the watermark unchanged.
        QVERIFY_THROWS_EXCEPTION(Failure, device.engine.applyReplayEvents(page));
        QCOMPARE(snapshot(device), before);
        QCOMPARE(device.engine.watermark(), 0);
    }

    // The same events applied twice, page by page in reverse, or one at a time backwards give one history.
    void replayIsIdempotentAndOrderFree()
    {
        FakeServer server;
        const FakeServer::Member user{QStringLiteral("u1"), {}};
        Device origin(newPath(), QStringLiteral("a"));
        const QString one = origin.add(QStringLiteral("one"));
        const QString two = origin.add(QStringLiteral("two"));
        origin.add(QStringLiteral("three"));
        // Pinning toggles on, off and on again, so "one" ends pinned; "two" is favorited and then
        // removed. The final state is "one" pinned and "three" plain.
        origin.engine.setPinned(one, origin.id, true);
        origin.engine.setPinned(one, origin.id, false);
        origin.engine.setPinned(one, origin.id, true);
        origin.engine.setFavorite(two, origin.id, true);
        origin.engine.remove(two, origin.id);
        server.upload(user, origin);
        const QJsonArray events = server.visibleTo(user, 0);
        const auto json = [](const QJsonArray &page) {
            return QString::fromUtf8(QJsonDocument(page).toJson(QJsonDocument::Compact));
        };

        Device inOrder(newPath(), QStringLiteral("b"));
        // The first pass reports every event as applied; the second reports 0 because each one was
        // already applied.
        QCOMPARE(inOrder.engine.applyReplayEvents(json(events)), std::uint32_t(events.size()));
        QCOMPARE(inOrder.engine.applyReplayEvents(json(events)), 0U);
        QCOMPARE(snapshot(inOrder), (texts({"one||P", "three||"})));
        // After applying every event, the watermark equals the number of events.
        QCOMPARE(inOrder.engine.watermark(), events.size());

        Device backwards(newPath(), QStringLiteral("c"));
        // Events are applied one per page, newest first. The history, the watermark and the last
        // event id still end where they do in order, even though the newest event arrived first.
        for (qsizetype i = events.size() - 1; i >= 0; --i)
            backwards.engine.applyReplayEvents(json(QJsonArray{events[i]}));
        QCOMPARE(snapshot(backwards), snapshot(inOrder));
        QCOMPARE(backwards.engine.watermark(), events.size());
        QCOMPARE(backwards.engine.status().lastEventId, events.last()[QStringLiteral("event_id")].toString());

        // A replay never queues anything of its own.
        QVERIFY(inOrder.engine.pendingPayloads().isEmpty());
        QVERIFY(inOrder.engine.pendingMetaEvents().isEmpty());
    }

    void twoDevicesAndATeammateConverge()
    {
        FakeServer server;
        const FakeServer::Member ann{QStringLiteral("ann"), {QStringLiteral("team")}};
        // Not const, because Bob leaves the team later in the test.
        FakeServer::Member bob{QStringLiteral("bob"), {QStringLiteral("team")}};
        Device a(newPath(), QStringLiteral("ann-a"));
        Device b(newPath(), QStringLiteral("ann-b"));
        Device c(newPath(), QStringLiteral("bob-c"));
        // All uploads happen before any catch-up, so every device receives every other device's
        // changes from the same step.
        const auto exchange = [&] {
            server.upload(ann, a);
            server.upload(ann, b);
            server.upload(bob, c);
            server.catchUp(ann, a);
            server.catchUp(ann, b);
            server.catchUp(bob, c);
        };

        // "private" is added before the team is active, so it stays personal; "shared" is added
        // after, so it also goes to the team.
        a.add(QStringLiteral("private"));
        a.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("team"));
        const QString shared = a.add(QStringLiteral("shared"));
        b.add(QStringLiteral("from b"));
        c.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("team"));
        const QString fromBob = c.add(QStringLiteral("from bob"));
        exchange();

        // Ann's devices hold her clips once, as personal; Bob holds the shared clip as the team's.
        QCOMPARE(snapshot(a), snapshot(b));
        // Ann's four rows are private, shared (once, as personal), from b, and Bob's team item.
        QCOMPARE(snapshot(a).size(), 4);
        QVERIFY(snapshot(a).contains(QStringLiteral("shared||")));
        QVERIFY(snapshot(a).contains(QStringLiteral("from bob|team|")));
        QVERIFY(snapshot(c).contains(QStringLiteral("shared|team|")));
        QVERIFY(!snapshot(c).join(QLatin1Char(',')).contains(QStringLiteral("private")));

        // Flags are the user's own; a personal delete reaches Ann's devices, not the team.
        b.engine.setPinned(shared, b.id, true);
        a.engine.setFavorite(idOf(a, QStringLiteral("from b")), a.id, true);
        a.engine.remove(idOf(a, QStringLiteral("private")), a.id);
        exchange();
        QCOMPARE(snapshot(a), snapshot(b));
        QVERIFY(snapshot(a).contains(QStringLiteral("shared||P")));
        QVERIFY(snapshot(a).contains(QStringLiteral("from b||F")));
        QVERIFY(!snapshot(a).join(QLatin1Char(',')).contains(QStringLiteral("private")));
        QVERIFY(snapshot(c).contains(QStringLiteral("shared|team|")));

        // Deleting a team item reaches every member's team copy; the author keeps the personal copy of the clip.
        c.engine.remove(shared, c.id);
        a.engine.remove(fromBob, a.id);
        exchange();
        QCOMPARE(snapshot(a), snapshot(b));
        QVERIFY(snapshot(a).contains(QStringLiteral("shared||P")));
        QVERIFY(!snapshot(a).join(QLatin1Char(',')).contains(QStringLiteral("from bob")));
        QVERIFY(snapshot(c).contains(QStringLiteral("from bob||")));
        QVERIFY(!snapshot(c).join(QLatin1Char(',')).contains(QStringLiteral("shared")));

        // Bob leaves the team: his personal delete of a team item stays on his devices.
        a.add(QStringLiteral("late"));
        exchange();
        bob.teams.clear();
        const QString late = idOf(c, QStringLiteral("late"));
        c.engine.removePersonal(late, c.id);
        exchange();
        QVERIFY(idOf(c, QStringLiteral("late")).isEmpty());
        QVERIFY(!idOf(a, QStringLiteral("late")).isEmpty());
        QCOMPARE(snapshot(a), snapshot(b));

        // A full resync from sequence 0 changes nothing.
        const QStringList before = snapshot(a);
        // Resetting the watermark to 0 makes the catch-up replay every visible event again.
        a.engine.forceWatermark(QString(), 0);
        server.catchUp(ann, a);
        QCOMPARE(snapshot(a), before);
    }

    void readsByGroupHoldPersonalAndListedTeams()
    {
        FakeServer server;
        const FakeServer::Member me{QStringLiteral("me"), {QStringLiteral("t1"), QStringLiteral("t2")}};
        Device other(newPath(), QStringLiteral("other"));
        // The other user's item goes to both t1 and t2.
        other.settings.set(QStringLiteral("active_group_ids"), QStringLiteral("t1,t2"));
        other.engine.add(core::textContent(QStringLiteral("teams")), other.id);
        const FakeServer::Member otherUser{QStringLiteral("other-user"), me.teams};
        server.upload(otherUser, other);

        Device device(newPath(), QStringLiteral("mine"));
        device.settings.set(QStringLiteral("mw_user_id"), QStringLiteral("me"));
        device.add(QStringLiteral("personal"));
        server.catchUp(me, device);
        // Legacy rows may carry the user's own id as their group.
        device.db->exec("UPDATE items SET group_id = 'me' WHERE preview_text = 'personal'");

        // A read by t1 returns personal rows, including the one whose group is the user id "me",
        // plus "teams" once, as t1. A read by t3 returns only the personal row.
        QCOMPARE(snapshot(device, {QStringLiteral("t1")}), (texts({"personal|me|", "teams|t1|"})));
        QCOMPARE(snapshot(device, {QStringLiteral("t3")}), texts({"personal|me|"}));
        // One row had the user id as its group; after normalizing, it shows an empty group.
        QCOMPARE(device.engine.normalizePersonalGroups(), 1U);
        QCOMPARE(snapshot(device, {QStringLiteral("t3")}), texts({"personal||"}));
    }

    void wipeEmptiesHistoryAndQueues()
    {
        Device device(newPath(), QStringLiteral("d"));
        const QString id = device.add(QStringLiteral("x"));
        device.engine.setPinned(id, device.id, true);
        device.engine.forceWatermark(QStringLiteral("e9"), 9);
        device.settings.set(QStringLiteral("mw_user_id"), QStringLiteral("u"));
        // Wipe clears history, both queues and the watermark, but settings such as mw_user_id
        // stay.
        device.engine.wipe();
        QVERIFY(device.previews().isEmpty());
        QVERIFY(device.engine.pendingPayloads().isEmpty());
        QVERIFY(device.engine.pendingMetaEvents().isEmpty());
        QCOMPARE(device.engine.watermark(), 0);
        QCOMPARE(device.settings.get(QStringLiteral("mw_user_id")), QStringLiteral("u"));
        // The same text is a new item again.
        device.add(QStringLiteral("x"));
        QCOMPARE(device.previews(), texts({"x"}));
    }

    void contentFromAnotherDeviceIsNotAddedAgain()
    {
        FakeServer server;
        const FakeServer::Member user{QStringLiteral("u"), {}};
        Device a(newPath(), QStringLiteral("a"));
        Device b(newPath(), QStringLiteral("b"));
        a.add(QStringLiteral("echo me"));
        server.upload(user, a);
        server.catchUp(user, b);
        // "newer on b" now sits above the received "echo me", so newest-item deduplication alone
        // would store the echo again, as in the "same text after another" row.
        b.clock.advance(5000);
        b.add(QStringLiteral("newer on b"));
        // The application places "echo me" on b's clipboard; capturing it back adds nothing.
        const auto result = b.engine.add(core::textContent(QStringLiteral("echo me")), b.id);
        QVERIFY(!result.created);
        // The echo is refused without reordering history.
        QCOMPARE(b.previews(), (texts({"newer on b", "echo me"})));
        // Content the core placed itself is recognised too.
        b.engine.notePlacedOnClipboard("placed");
        // Text noted as placed by the core is refused even though it was never in history.
        QVERIFY(!b.engine.add(core::textContent(QStringLiteral("placed")), b.id).created);
    }
};

QTEST_GUILESS_MAIN(TestHistoryEngine)
#include "test_history_engine.moc"
