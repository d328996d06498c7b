// The live connection through the C interface: setSyncEnabled starts and stops it, queued events leave over it and
// are marked synced once acknowledged, pushed events land in the history. The peer is a loopback websocket server
// speaking the server's side of docs/protocol.md.

#include "abi_call.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace tandril;
using testing::call;

namespace {
// Host reply callback that discards replies.
void dropReply(int64_t, const uint8_t *, int32_t) {}
} // namespace

class TestLiveSync : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QWebSocketServer m_server{QStringLiteral("peer"), QWebSocketServer::NonSecureMode};
    // Newest accepted socket; it turns null if destroyed.
    QPointer<QWebSocket> m_socket;
    QList<QJsonObject> m_received;
    // Counts connections across all tests, which run in order, so later checks rely on earlier
    // totals.
    int m_connections = 0;

    void send(const QJsonObject &message)
    {
        // Needs a connected client in m_socket.
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The system picks the port; the URL setting below reads it from serverPort().
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            m_socket->setParent(this);
            // Every accepted connection counts, restarts included.
            ++m_connections;
            connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
                m_received.append(QJsonDocument::fromJson(text.toUtf8()).object());
            });
        });
        // The host is set up before any ops call.
        QCOMPARE(app_core_init_host(dropReply, nullptr), 0);
        call<ops::initAppCore>({m_dir.filePath(QStringLiteral("core.db")), QStringLiteral("device-a")});
        call<ops::setSetting>(
            {QStringLiteral("backend_ws_url"), QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_server.serverPort())});
        call<ops::setSetting>({QStringLiteral("access_token"), QStringLiteral("t")});
        // Settings are stored, but sync stays off until the first test switches it on.
        call<ops::setSetting>({QStringLiteral("auth_device_id"), QStringLiteral("device-a")});
    }
    void cleanupTestCase() { app_core_shutdown(); }

    void syncOnConnectsAndRestarts()
    {
        call<ops::setSyncEnabled>({true});
        QTRY_COMPARE(m_connections, 1);
        // Switching on again while on restarts the connection.
        call<ops::setSyncEnabled>({true});
        // Reaching 2 shows the old connection was replaced by a new one.
        QTRY_COMPARE(m_connections, 2);
    }

    void queuedEventsLeaveAndAcknowledgedOnesAreSynced()
    {
        call<ops::addClipboardItem>({QStringLiteral("live hello"), QStringLiteral("TEXT"), QStringLiteral("device-a")});
        // The event is queued right after the item is added, before any ack.
        const QList<QString> queued = call<ops::getPendingSyncPayloads>({QStringLiteral("device-a")});
        QCOMPARE(queued.size(), 1);
        const QString eventId =
            QJsonDocument::fromJson(queued.first().toUtf8()).object().value(QStringLiteral("event_id")).toString();
        // The peer's newest frame is the queued event.
        QTRY_VERIFY(!m_received.isEmpty());
        QCOMPARE(
            m_received.last().value(QStringLiteral("event")).toObject().value(QStringLiteral("event_id")).toString(),
            eventId);
        send({{QStringLiteral("type"), QStringLiteral("ack")}, {QStringLiteral("event_id"), eventId}});
        // Only the ack takes it off the queue.
        QTRY_VERIFY(call<ops::getPendingSyncPayloads>({QStringLiteral("device-a")}).isEmpty());
    }

    void pushedEventsLandInTheHistory()
    {
        const QString itemId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject payload{{QStringLiteral("event_id"), QStringLiteral("e-push")},
                                  {QStringLiteral("event_type"), QStringLiteral("ITEM_ADDED")},
                                  {QStringLiteral("item_id"), itemId},
                                  {QStringLiteral("group_id"), QString()},
                                  {QStringLiteral("origin_device_id"), QStringLiteral("device-b")},
                                  {QStringLiteral("content_type"), QStringLiteral("TEXT")},
                                  {QStringLiteral("content_hash"), QStringLiteral("x")},
                                  {QStringLiteral("payload_size_bytes"), 6},
                                  {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05.678Z")},
                                  {QStringLiteral("preview_text"), QStringLiteral("pushed")},
                                  {QStringLiteral("content"), QJsonValue()},
                                  {QStringLiteral("file_name"), QJsonValue()},
                                  {QStringLiteral("source_app"), QJsonValue()}};
        // Announced first, so the event that follows has a placeholder to clear.
        send({{QStringLiteral("type"), QStringLiteral("announce")},
              {QStringLiteral("item_id"), itemId},
              {QStringLiteral("content_type"), QStringLiteral("TEXT")},
              {QStringLiteral("payload_size_bytes"), 6},
              {QStringLiteral("group_id"), QString()}});
        QTRY_COMPARE(call<ops::getIncomingPlaceholders>().size(), 1);
        // The frame wraps the stored event with the server's fields; the item's own payload sits
        // under "payload".
        send({{QStringLiteral("type"), QStringLiteral("event")},
              {QStringLiteral("event"),
               QJsonObject{{QStringLiteral("sequence_num"), 501},
                           {QStringLiteral("event_id"), QStringLiteral("e-push")},
                           {QStringLiteral("event_type"), QStringLiteral("ITEM_ADDED")},
                           {QStringLiteral("item_id"), itemId},
                           {QStringLiteral("group_id"), QString()},
                           {QStringLiteral("user_id"), QStringLiteral("u")},
                           {QStringLiteral("device_id"), QStringLiteral("device-b")},
                           {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05.900Z")},
                           {QStringLiteral("payload"), payload}}}});
        QTRY_VERIFY(std::ranges::any_of(call<ops::getClipboardHistory>({1000, 0}),
                                        [&](const records::ClipboardItemDto &item) { return item.id == itemId; }));
        // The watermark takes the event's sequence number, 501.
        QCOMPARE(call<ops::getSyncWatermark>(), 501);
        QTRY_VERIFY(call<ops::getIncomingPlaceholders>().isEmpty());
    }

    void syncOffDisconnects()
    {
        QVERIFY(m_socket);
        // The spy sits on the peer's side, since the client is reached only through the C
        // interface.
        QSignalSpy closed(m_socket.data(), &QWebSocket::disconnected);
        call<ops::setSyncEnabled>({false});
        QTRY_COMPARE(closed.size(), 1);
        QTest::qWait(500);
        // Still two from syncOnConnectsAndRestarts: switching off left no reconnect within 500 ms.
        QCOMPARE(m_connections, 2);
    }
};

QTEST_GUILESS_MAIN(TestLiveSync)
#include "test_live_sync.moc"
