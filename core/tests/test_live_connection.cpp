// The core's websocket client against a loopback websocket peer that speaks the server's side of the protocol:
// sign-in headers, pushed events and announcements, acknowledged sending, reconnection and its back-off.

#include "ws/live_connection.h"
#include "ws/placeholder_board.h"
#include "ws/reconnect_backoff.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace tandril;
using namespace tandril::core;

namespace {

// The server's side: accepts connections, records what arrives and the headers each connection signed in with.
class Peer : public QObject
{
public:
    Peer() : m_server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode)
    {
        // Each accepted connection appends one entry to tokens and devices, so their sizes count
        // sign-ins over the whole run, and current moves to the newest socket.
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *socket = m_server.nextPendingConnection();
            // Parenting to the peer keeps the socket alive after the handler returns; the QPointer
            // current turns null if the socket is destroyed.
            socket->setParent(this);
            // The header value is recorded as sent, "Bearer " prefix included, so tests compare
            // the full header.
            tokens.append(QString::fromUtf8(socket->request().rawHeader("Authorization")));
            devices.append(QString::fromUtf8(socket->request().rawHeader("X-Device-Id")));
            current = socket;
            connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
                // A frame that is not a JSON object is recorded as an empty object rather than
                // dropped.
                received.append(QJsonDocument::fromJson(text.toUtf8()).object());
            });
        });
    }
    // Port 0 lets the system pick a free loopback port; passing the old port brings the peer back
    // on the address the client keeps dialling.
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }
    void close()
    {
        // Closing the server alone leaves the open connection up; aborting current drops it at
        // once, so the client sees the server go.
        m_server.close();
        if (current)
            current->abort();
    }
    void send(const QJsonObject &message)
    {
        // Needs a connected client, since current is dereferenced as it is.
        current->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    QWebSocketServer m_server;
    QPointer<QWebSocket> current;
    QStringList tokens;
    QStringList devices;
    QList<QJsonObject> received;
};

// Builds a pushed event frame for the given ids; the sequence number is fixed at 7, which no test
// here checks.
QJsonObject eventMessage(const QString &eventId, const QString &itemId)
{
    return {{QStringLiteral("type"), QStringLiteral("event")},
            {QStringLiteral("event"),
             QJsonObject{{QStringLiteral("event_id"), eventId},
                         {QStringLiteral("sequence_num"), 7},
                         {QStringLiteral("item_id"), itemId}}}};
}

} // namespace

// The fixtures are shared by every test function, which QtTest runs in declaration order, so each
// test clears the lists it filled before the next one counts frames.
class TestLiveConnection : public QObject
{
    Q_OBJECT

    Peer m_peer;
    // One board for all tests, filled by the connection from announcements and read by the tests.
    PlaceholderBoard m_board;
    QString m_token = QStringLiteral("token-1");
    QStringList m_applied;
    QStringList m_pending;
    QStringList m_synced;
    QStringList m_pendingMeta;
    QStringList m_metaSynced;
    // The fake clock never moves, so placeholders on m_board only age as far as current() is
    // asked.
    qint64 m_now = 1000;

    // Each hook reads the fixture fields when it is called, so a test can change m_token or
    // m_pending between steps and the connection sees it on its next look.
    LiveConnectionHooks hooks()
    {
        LiveConnectionHooks h;
        // Settings are built afresh at each call, so a changed m_token reaches the next connection
        // attempt; the port comes from the peer, which keeps it across a restart.
        h.settings = [this] {
            return ConnectionSettings{
                QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_peer.port()), m_token, QStringLiteral("dev-a")};
        };
        h.applyEvent = [this](const QByteArray &event) { m_applied.append(QString::fromUtf8(event)); };
        h.pendingEvents = [this] { return m_pending; };
        h.markSynced = [this](const QString &eventId) {
            m_synced.append(eventId);
            // Dropping the matching payload plays the part of a store removing an acknowledged
            // event, so later pendingEvents calls no longer return it.
            m_pending.removeIf([&](const QString &p) { return p.contains(eventId); });
        };
        h.pendingMetaEvents = [this] { return m_pendingMeta; };
        h.markMetaSynced = [this](const QString &opId) {
            m_metaSynced.append(opId);
            // The same removal for changes, keyed by op id rather than event id.
            m_pendingMeta.removeIf([&](const QString &p) { return p.contains(opId); });
        };
        h.nowMs = [this] { return m_now; };
        return h;
    }

private Q_SLOTS:
    // One peer serves every test; its port stays fixed, and the reconnect test restarts it on that
    // same port.
    void initTestCase() { QVERIFY(m_peer.listen()); }

    // The rows trace a 250 ms base doubled per failure, capped at 30 s, then cut by up to half
    // through jitter: 3 failures give 250·2³ = 2000; 50 failures hit the 30000 cap and jitter 0.5
    // removes a quarter, leaving 22500; jitter 1.0 halves 250 to 125.
    void backoffGrowsIsCappedAndJittered_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("first retry, no jitter") << 0 << 0.0 << 250;
        QTest::newRow("first retry, full jitter takes half") << 0 << 1.0 << 125;
        QTest::newRow("doubles") << 3 << 0.0 << 2000;
        QTest::newRow("capped") << 10 << 0.0 << 30000;
        QTest::newRow("capped with jitter") << 50 << 0.5 << 22500;
        QTest::newRow("negative attempts start over") << -3 << 0.0 << 250;
    }
    void backoffGrowsIsCappedAndJittered()
    {
        QFETCH(int, failures);
        QFETCH(double, jitter);
        QFETCH(int, expectedMs);
        QCOMPARE(reconnectDelay(failures, jitter).count(), expectedMs);
        QVERIFY(reconnectDelay(failures, jitter) <= reconnectCap);
    }

    void placeholdersGoWhenTheItemArrivesOrTimesOut()
    {
        // Placeholders here live 1000 ms after their latest announcement; the fourth announce
        // value is the time it was made.
        PlaceholderBoard board(1000);
        board.announce({QStringLiteral("a"), QStringLiteral("IMAGE"), 10, 0});
        board.announce({QStringLiteral("b"), QStringLiteral("FILE_REFERENCE"), 20, 500});
        // Re-announcing a at 600 refreshes it without adding a second entry, so at 700 the board
        // holds just a and b.
        board.announce({QStringLiteral("a"), QStringLiteral("IMAGE"), 10, 600});
        QCOMPARE(board.current(700).size(), 2);
        board.arrived(QStringLiteral("b"));
        QCOMPARE(board.current(700).size(), 1);
        // a now expires at 600 + 1000 = 1600, inclusive, so it is still there at 1600 and gone at
        // 1601; without the refresh it would have left at 1000.
        QCOMPARE(board.current(1600).size(), 1);
        QVERIFY(board.current(1601).isEmpty());
    }

    void connectsWithTheStoredTokenAndDevice()
    {
        LiveConnection connection(nullptr, hooks(), m_board);
        QSignalSpy connected(&connection, &LiveConnection::connectedChanged);
        connection.start();
        // One change means the connection is up; the peer's header lists are read right after.
        QTRY_COMPARE(connected.size(), 1);
        QCOMPARE(m_peer.tokens.last(), QStringLiteral("Bearer token-1"));
        QCOMPARE(m_peer.devices.last(), QStringLiteral("dev-a"));
    }

    void appliesPushedEventsAndShowsAnnouncements()
    {
        LiveConnection connection(nullptr, hooks(), m_board);
        QSignalSpy connected(&connection, &LiveConnection::connectedChanged);
        connection.start();
        QTRY_COMPARE(connected.size(), 1);
        // Also waits for the peer's side, since the client's signal can come before the peer's
        // newConnection handler has stored the socket.
        QTRY_VERIFY(m_peer.current);

        m_peer.send({{QStringLiteral("type"), QStringLiteral("announce")},
                     {QStringLiteral("item_id"), QStringLiteral("item-9")},
                     {QStringLiteral("content_type"), QStringLiteral("IMAGE")},
                     {QStringLiteral("payload_size_bytes"), 4096},
                     {QStringLiteral("group_id"), QString()}});
        // The announcement becomes a placeholder on the shared board; m_now never moves, so it
        // cannot expire meanwhile.
        QTRY_COMPARE(m_board.current(m_now).size(), 1);
        const records::IncomingPlaceholderDto placeholder = m_board.current(m_now).first();
        QCOMPARE(placeholder.itemId, QStringLiteral("item-9"));
        QCOMPARE(placeholder.contentType, QStringLiteral("IMAGE"));
        QCOMPARE(placeholder.payloadSizeBytes, 4096);

        // The event for the same item is handed to applyEvent as raw JSON, and its arrival takes
        // the item's placeholder off the board.
        m_peer.send(eventMessage(QStringLiteral("ev-9"), QStringLiteral("item-9")));
        QTRY_COMPARE(m_applied.size(), 1);
        QVERIFY(m_applied.first().contains(QStringLiteral("\"event_id\":\"ev-9\"")));
        QVERIFY(m_board.current(m_now).isEmpty());

        // Malformed frames change nothing and do not end the connection.
        m_peer.current->sendTextMessage(QStringLiteral("not json"));
        // Frames are read in order, so a pong to this ping proves the malformed frame before it
        // was read and passed over.
        m_peer.send({{QStringLiteral("type"), QStringLiteral("ping")}});
        QTRY_VERIFY(!m_peer.received.isEmpty() &&
                    m_peer.received.last().value(QStringLiteral("type")).toString() == QStringLiteral("pong"));
        QVERIFY(connection.isConnected());
        // Clears what this test left so later tests count only their own frames.
        m_applied.clear();
        m_peer.received.clear();
    }

    void sendsQueuedEventsOnceAndMarksAcknowledgedOnesSynced()
    {
        // Both payloads are queued before start, so both leave as soon as the connection is up, e1
        // first.
        m_pending = {QStringLiteral("{\"event_id\":\"e1\",\"item_id\":\"i1\"}"),
                     QStringLiteral("{\"event_id\":\"e2\",\"item_id\":\"i2\"}")};
        LiveConnection connection(nullptr, hooks(), m_board);
        connection.start();
        QTRY_COMPARE(m_peer.received.size(), 2);
        QCOMPARE(m_peer.received[0].value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        QCOMPARE(
            m_peer.received[0].value(QStringLiteral("event")).toObject().value(QStringLiteral("event_id")).toString(),
            QStringLiteral("e1"));

        // Nudged again, nothing already on its way is sent twice.
        connection.sendPending();
        // The ack names only e1, so only e1 reaches markSynced; e2 is not marked synced.
        m_peer.send(
            {{QStringLiteral("type"), QStringLiteral("ack")}, {QStringLiteral("event_id"), QStringLiteral("e1")}});
        QTRY_COMPARE(m_synced, QStringList{QStringLiteral("e1")});
        // Still two frames after the ack was handled, so neither the nudge nor the ack caused
        // anything to be sent again.
        QCOMPARE(m_peer.received.size(), 2);
        m_peer.received.clear();
        m_pending.clear();
        m_synced.clear();
    }

    // Refusals left to the upload (403, 400, 409, 413) are not resent; server failures and rate
    // limiting (500, 503, 429) are retried after the back-off.
    void refusedEventsWaitForTheUploadAndPassingFailuresAreRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sentAgain");
        QTest::newRow("not a member") << 403 << false;
        QTest::newRow("malformed") << 400 << false;
        QTest::newRow("taken by another account") << 409 << false;
        QTest::newRow("too large") << 413 << false;
        QTest::newRow("server failure") << 500 << true;
        QTest::newRow("unavailable") << 503 << true;
        QTest::newRow("too many requests") << 429 << true;
    }
    void refusedEventsWaitForTheUploadAndPassingFailuresAreRetried()
    {
        QFETCH(int, status);
        QFETCH(bool, sentAgain);
        // A single queued event, so the first frame the peer receives is this one.
        m_pending = {QStringLiteral("{\"event_id\":\"e3\",\"item_id\":\"i3\"}")};
        LiveConnection connection(nullptr, hooks(), m_board);
        connection.start();
        QTRY_COMPARE(m_peer.received.size(), 1);
        // The error names the event and carries the status the row selects.
        m_peer.send({{QStringLiteral("type"), QStringLiteral("error")},
                     {QStringLiteral("event_id"), QStringLiteral("e3")},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("message"), QStringLiteral("refused")}});
        if (sentAgain) {
            // After the first wait of the back-off (250 ms at most), the event goes again and can be acknowledged.
            QTRY_COMPARE(m_peer.received.size(), 2);
            // Acknowledging the resent copy completes it as for a first-time send.
            m_peer.send(
                {{QStringLiteral("type"), QStringLiteral("ack")}, {QStringLiteral("event_id"), QStringLiteral("e3")}});
            QTRY_COMPARE(m_synced, QStringList{QStringLiteral("e3")});
        } else {
            // A ping answered proves the error was read; nudges send nothing, and the event stays queued.
            m_peer.send({{QStringLiteral("type"), QStringLiteral("ping")}});
            // The pong is the second frame, so the error before the ping has been read.
            QTRY_COMPARE(m_peer.received.size(), 2);
            connection.sendPending();
            m_peer.send({{QStringLiteral("type"), QStringLiteral("ping")}});
            QTRY_COMPARE(m_peer.received.size(), 3);
            // Every frame after the first is checked, so neither the error, the nudge nor the
            // pings sent e3 again.
            QVERIFY(std::ranges::none_of(m_peer.received.mid(1), [](const QJsonObject &message) {
                return message.value(QStringLiteral("type")).toString() == QStringLiteral("event");
            }));
            // markSynced was never called, so the payload stays in m_pending for the upload.
            QCOMPARE(m_pending.size(), 1);
            QVERIFY(connection.isConnected());
        }
        m_peer.received.clear();
        m_pending.clear();
        m_synced.clear();
    }

    void sendsChangesWithoutTheirOpIdAndAnnouncesUploads()
    {
        // One queued change; its op_id is the local key that markMetaSynced receives.
        m_pendingMeta = {QStringLiteral("{\"op_id\":\"op-1\",\"event_id\":\"m1\",\"event_type\":\"ITEM_PINNED\","
                                        "\"item_id\":\"i1\",\"group_id\":\"\",\"payload\":{\"pinned\":true}}")};
        LiveConnection connection(nullptr, hooks(), m_board);
        connection.start();
        QTRY_COMPARE(m_peer.received.size(), 1);
        // Changes go out as "meta" frames, not "event" ones.
        QCOMPARE(m_peer.received[0].value(QStringLiteral("type")).toString(), QStringLiteral("meta"));
        const QJsonObject change = m_peer.received[0].value(QStringLiteral("event")).toObject();
        // QJsonObject::keys() returns keys sorted, hence the alphabetical list; op_id is not among
        // them.
        QCOMPARE(change.keys(),
                 (QStringList{QStringLiteral("event_id"),
                              QStringLiteral("event_type"),
                              QStringLiteral("group_id"),
                              QStringLiteral("item_id"),
                              QStringLiteral("payload")}));
        // The server acknowledges by event id; the connection maps m1 back to op-1 for
        // markMetaSynced, and markSynced is not reached.
        m_peer.send(
            {{QStringLiteral("type"), QStringLiteral("ack")}, {QStringLiteral("event_id"), QStringLiteral("m1")}});
        QTRY_COMPARE(m_metaSynced, QStringList{QStringLiteral("op-1")});
        QVERIFY(m_synced.isEmpty());

        // The group list holds the personal slot (empty) and one team, so one announce frame goes
        // out for each: two frames after the meta one, three in all.
        connection.announce(
            {QStringLiteral("i9"), QStringLiteral("IMAGE"), 4096, {QString(), QStringLiteral("team-1")}});
        QTRY_COMPARE(m_peer.received.size(), 3);
        for (int i : {1, 2}) {
            const QJsonObject announce = m_peer.received[i];
            QCOMPARE(announce.value(QStringLiteral("type")).toString(), QStringLiteral("announce"));
            QCOMPARE(announce.value(QStringLiteral("item_id")).toString(), QStringLiteral("i9"));
            QCOMPARE(announce.value(QStringLiteral("content_type")).toString(), QStringLiteral("IMAGE"));
            QCOMPARE(announce.value(QStringLiteral("payload_size_bytes")).toInteger(), 4096);
        }
        // The second announce carries the team id; the first carries the personal, empty one.
        QCOMPARE(m_peer.received[2].value(QStringLiteral("group_id")).toString(), QStringLiteral("team-1"));
        m_peer.received.clear();
        m_metaSynced.clear();
    }

    void reconnectsWithAFreshTokenAfterTheServerGoes()
    {
        LiveConnection connection(nullptr, hooks(), m_board);
        QSignalSpy changes(&connection, &LiveConnection::connectedChanged);
        connection.start();
        QTRY_COMPARE(changes.size(), 1);
        // Kept so the peer can come back on the address the client keeps dialling.
        const quint16 port = m_peer.port();

        // The server restarts on the same port; meanwhile the token was refreshed.
        m_peer.close();
        // The second change reports the drop, with false.
        QTRY_COMPARE(changes.size(), 2);
        QCOMPARE(changes.last().first().toBool(), false);
        m_token = QStringLiteral("token-2");
        // Waiting past the first 250 ms retry makes the connection fail against the closed port
        // before it comes back.
        QTest::qWait(300);
        QVERIFY(m_peer.listen(port));
        QElapsedTimer back;
        back.start();
        // Two failed attempts at most happened while it was down: the next wait is at most 1 s.
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, 5000);
        // After two failures the wait is 250·2² = 1000 ms, plus 500 ms slack for the handshake; on
        // failure the message prints the elapsed time.
        QVERIFY2(back.elapsed() <= reconnectDelay(2, 0).count() + 500, qPrintable(QString::number(back.elapsed())));
        // The token was read again at the reconnect, not kept from the start.
        QCOMPARE(m_peer.tokens.last(), QStringLiteral("Bearer token-2"));
    }

    void stopsAndStaysStopped()
    {
        LiveConnection connection(nullptr, hooks(), m_board);
        QSignalSpy changes(&connection, &LiveConnection::connectedChanged);
        connection.start();
        QTRY_COMPARE(changes.size(), 1);
        // tokens grows by one per connection that reaches the peer, so its size counts them.
        const qsizetype connections = m_peer.tokens.size();
        connection.stop();
        QTRY_COMPARE(changes.size(), 2);
        // 600 ms is longer than the first back-off wait, so a reconnect after stop would show as a
        // new tokens entry.
        QTest::qWait(600);
        QCOMPARE(m_peer.tokens.size(), connections);
        QVERIFY(!connection.isConnected());
    }

    void waitsWhileSignedOut()
    {
        // With no token the connection holds off dialling.
        m_token.clear();
        LiveConnection connection(nullptr, hooks(), m_board);
        const qsizetype connections = m_peer.tokens.size();
        connection.start();
        // 400 ms spans more than the first back-off wait, yet no connection reaches the peer.
        QTest::qWait(400);
        QCOMPARE(m_peer.tokens.size(), connections);
        // Signing in is noticed at the next look.
        m_token = QStringLiteral("token-3");
        // Up to 5 s allows for the connection's next look at the settings.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer.tokens.size(), connections + 1, 5000);
    }
};

QTEST_GUILESS_MAIN(TestLiveConnection)
#include "test_live_connection.moc"
