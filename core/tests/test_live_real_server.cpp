// The core's websocket against the real tandril-server on loopback: queued events and changes leave over it and
// are marked synced only once the server has stored them, events and announcements of the account's other device
// arrive at once, and an event the server refuses stays queued for the application's upload.

#include "abi_call.h"
#include "support/backend_client.h"
#include "support/real_server.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWebSocket>

using namespace tandril;
using testing::BackendClient;
using testing::call;

namespace {

// Host reply callback that ignores everything; the tests read results through call<> instead.
void dropReply(int64_t, const uint8_t *, int32_t) {}

// Fresh ids keep items and accounts apart from those of earlier runs.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Compact single-line JSON, as sent in one websocket text frame.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Yields an empty string if the payload is not a JSON object or has no event_id.
QString eventIdOf(const QString &payload)
{
    return QJsonDocument::fromJson(payload.toUtf8()).object().value(QStringLiteral("event_id")).toString();
}

// Filters a server feed to one item's events, so a count shows whether it was stored once, more
// than once or not at all.
QList<QJsonObject> eventsOfItem(const QJsonArray &feed, const QString &itemId)
{
    QList<QJsonObject> found;
    for (const QJsonValue &event : feed) {
        if (event.toObject().value(QStringLiteral("item_id")).toString() == itemId)
            found.append(event.toObject());
    }
    return found;
}

} // namespace

class TestLiveRealServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Heap-held so initTestCase can build them once the server binary is found and cleanupTestCase
    // can drop the server after the core.
    std::unique_ptr<testing::RealServer> m_server;
    std::unique_ptr<BackendClient> m_backend;
    QString m_tokenA;
    QString m_tokenB;

    // Payloads device-a still has queued, that is, not yet acknowledged by the server.
    QList<QString> pending() { return call<ops::getPendingSyncPayloads>({QStringLiteral("device-a")}); }

    bool inHistory(const QString &itemId)
    {
        // Looks through the history fetched with {1000, 0} for an item with this id.
        return std::ranges::any_of(call<ops::getClipboardHistory>({1000, 0}),
                                   [&](const records::ClipboardItemDto &item) { return item.id == itemId; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The constructor throws Failure when the server cannot start; QFAIL turns that into a
        // test failure instead of an abort.
        try {
            m_server = std::make_unique<testing::RealServer>(
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tandril-server")));
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
        // The core trusts the server's own certificate the way a self-hosted deployment is set up.
        qputenv("TANDRIL_CA_FILE", m_server->certificateFile().toUtf8());
        m_backend = std::make_unique<BackendClient>(m_server->host(), m_server->certificateFile());
        // A random address gives a new account per run; registering signs in device-a, and logging
        // in gives device-b a token for the same account.
        const QString email = newUuid() + QStringLiteral("@example.org");
        const QString password = QStringLiteral("correct horse battery");
        m_tokenA =
            m_backend->signIn(QStringLiteral("/api/v1/auth/register"), email, password, QStringLiteral("device-a"));
        m_tokenB = m_backend->signIn(QStringLiteral("/api/v1/auth/login"), email, password, QStringLiteral("device-b"));
        QVERIFY(!m_tokenA.isEmpty() && !m_tokenB.isEmpty());

        // Zero means the host was set up; the ops calls below come after it.
        QCOMPARE(app_core_init_host(dropReply, nullptr), 0);
        call<ops::initAppCore>({m_dir.filePath(QStringLiteral("core.db")), QStringLiteral("device-a")});
        call<ops::setSetting>(
            {QStringLiteral("backend_ws_url"), QStringLiteral("wss://") + m_server->host() + QStringLiteral("/ws")});
        call<ops::setSetting>({QStringLiteral("access_token"), m_tokenA});
        call<ops::setSetting>({QStringLiteral("auth_device_id"), QStringLiteral("device-a")});
        // Sync is switched on last, once URL, token and device id are stored, so the first
        // connection attempt has them all.
        call<ops::setSyncEnabled>({true});
    }

    void cleanupTestCase()
    {
        // The core shuts down first, so its socket closes before the server is stopped.
        app_core_shutdown();
        m_server.reset();
    }

    void eventsAndChangesAreMarkedSyncedOnceStored()
    {
        const QString itemId = call<ops::addClipboardItem>(
            {QStringLiteral("sent over the socket"), QStringLiteral("TEXT"), QStringLiteral("device-a")});
        // Sent as soon as it is queued: the acknowledgement may come before this thread looks at the queue.
        QTRY_VERIFY(pending().isEmpty());
        // Acknowledged means stored: the account's other device already reads it from the feed, once.
        const QList<QJsonObject> stored = eventsOfItem(m_backend->feed(m_tokenB), itemId);
        // Exactly one stored copy, so the event was not sent twice.
        QCOMPARE(stored.size(), 1);
        // The feed records the sender's device, device-a.
        QCOMPARE(stored.first().value(QStringLiteral("device_id")).toString(), QStringLiteral("device-a"));
        QCOMPARE(stored.first().value(QStringLiteral("event_type")).toString(), QStringLiteral("ITEM_ADDED"));

        call<ops::setClipboardItemPinned>({itemId, QStringLiteral("device-a"), true});
        // The pin goes through the change queue, which empties once the server has acknowledged
        // it.
        QTRY_VERIFY(call<ops::getPendingMetaEvents>().isEmpty());
        const QJsonArray feed = m_backend->feed(m_tokenB);
        // The stored change names the same item.
        QVERIFY(std::ranges::any_of(feed, [&](const QJsonValue &event) {
            const QJsonObject object = event.toObject();
            return object.value(QStringLiteral("event_type")).toString() == QStringLiteral("ITEM_PINNED") &&
                   object.value(QStringLiteral("item_id")).toString() == itemId;
        }));
    }

    void anotherDevicesAnnouncementAndEventArriveAtOnce()
    {
        QWebSocket deviceB;
        // The backend client's TLS settings trust the server's certificate, as the core does
        // through TANDRIL_CA_FILE.
        deviceB.setSslConfiguration(m_backend->tls());
        QNetworkRequest upgrade(QUrl(QStringLiteral("wss://") + m_server->host() + QStringLiteral("/ws")));
        // Device-b signs in the way the core does: bearer token plus device id header.
        upgrade.setRawHeader("Authorization", "Bearer " + m_tokenB.toUtf8());
        upgrade.setRawHeader("X-Device-Id", "device-b");
        QList<QJsonObject> answers;
        connect(&deviceB, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
            answers.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        deviceB.open(upgrade);
        QTRY_COMPARE(deviceB.state(), QAbstractSocket::ConnectedState);

        const QString itemId = newUuid();
        // Device-b announces an upload; the server passes it on to device-a, whose core shows it
        // as a placeholder.
        deviceB.sendTextMessage(compact({{QStringLiteral("type"), QStringLiteral("announce")},
                                         {QStringLiteral("item_id"), itemId},
                                         {QStringLiteral("content_type"), QStringLiteral("IMAGE")},
                                         {QStringLiteral("payload_size_bytes"), 70000},
                                         {QStringLiteral("group_id"), QString()}}));
        QTRY_COMPARE(call<ops::getIncomingPlaceholders>().size(), 1);
        QCOMPARE(call<ops::getIncomingPlaceholders>().first().itemId, itemId);
        QCOMPARE(call<ops::getIncomingPlaceholders>().first().payloadSizeBytes, 70000);

        const QString eventId = newUuid();
        // A full ITEM_ADDED payload from device-b; the empty group_id makes it personal.
        const QJsonObject event{{QStringLiteral("event_id"), eventId},
                                {QStringLiteral("event_type"), QStringLiteral("ITEM_ADDED")},
                                {QStringLiteral("item_id"), itemId},
                                {QStringLiteral("group_id"), QString()},
                                {QStringLiteral("origin_device_id"), QStringLiteral("device-b")},
                                {QStringLiteral("content_type"), QStringLiteral("IMAGE")},
                                {QStringLiteral("content_hash"), QString(64, u'a')},
                                {QStringLiteral("payload_size_bytes"), 70000},
                                {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05.678Z")},
                                {QStringLiteral("preview_text"), QStringLiteral("https://storage.example/i.png")},
                                {QStringLiteral("content"), QJsonValue()},
                                {QStringLiteral("file_name"), QJsonValue()},
                                {QStringLiteral("source_app"), QJsonValue()}};
        deviceB.sendTextMessage(
            compact({{QStringLiteral("type"), QStringLiteral("event")}, {QStringLiteral("event"), event}}));
        // Applying the event adds the item to history and clears its placeholder.
        QTRY_VERIFY(inHistory(itemId));
        QVERIFY(call<ops::getIncomingPlaceholders>().isEmpty());
        // The server answers device-b with an ack for the event it stored.
        QTRY_VERIFY(!answers.isEmpty());
        QCOMPARE(answers.last().value(QStringLiteral("type")).toString(), QStringLiteral("ack"));
        QCOMPARE(answers.last().value(QStringLiteral("event_id")).toString(), eventId);
        // device-a's watermark equals the sequence number the server gave the event, so the pushed
        // event moved it forward.
        QCOMPARE(call<ops::getSyncWatermark>(), answers.last().value(QStringLiteral("sequence_num")).toInteger());
        deviceB.close();
    }

    void aRefusedEventStaysQueuedAndTheConnectionCarriesOn()
    {
        // A team this account does not belong to: the server refuses its event with 403.
        call<ops::setSetting>({QStringLiteral("active_group_ids"), newUuid()});
        // With a team active, one item queues two events, a personal one and one for the team.
        const QString shared = call<ops::addClipboardItem>(
            {QStringLiteral("shared with a stranger's team"), QStringLiteral("TEXT"), QStringLiteral("device-a")});
        // The personal event is stored; the team's is refused and stays queued.
        QTRY_COMPARE(eventsOfItem(m_backend->feed(m_tokenA), shared).size(), 1);
        // Once the personal event is acknowledged, only the refused team event is left.
        QTRY_COMPARE(pending().size(), 1);
        const QString refused = eventIdOf(pending().first());
        // The one left is the team event, its group_id filled in.
        QVERIFY(!QJsonDocument::fromJson(pending().first().toUtf8())
                     .object()
                     .value(QStringLiteral("group_id"))
                     .toString()
                     .isEmpty());

        // The connection stays up and goes on delivering; the refused event is still left to the upload.
        call<ops::setSetting>({QStringLiteral("active_group_ids"), QString()});
        // Clearing the teams makes the next item personal only.
        const QString later = call<ops::addClipboardItem>(
            {QStringLiteral("after the refusal"), QStringLiteral("TEXT"), QStringLiteral("device-a")});
        QTRY_COMPARE(eventsOfItem(m_backend->feed(m_tokenA), later).size(), 1);
        // Still one pending, and it is the same refused event: the refusal neither blocked later
        // sends nor was stored on a retry.
        QTRY_COMPARE(pending().size(), 1);
        QCOMPARE(eventIdOf(pending().first()), refused);
        // The item's personal event remains its only stored one; the team event never reached the
        // feed.
        QCOMPARE(eventsOfItem(m_backend->feed(m_tokenA), shared).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLiveRealServer)
#include "test_live_real_server.moc"
