/*
 * Drives one QWebSocket through connect, keep-alive and reconnect cycles on the thread that owns
 * the object. Three timers carry control: m_retry calls connectNow after a back-off, m_ping calls
 * checkAlive, and m_resend calls sendPending after a transient refusal. Queued entries are parsed,
 * tracked by event id in m_inFlight and then sent. Incoming messages are dispatched by their
 * "type" field to the history hooks, the placeholder board, or the ack and refusal handlers. Both
 * tracking sets are emptied on every connect and disconnect, so each new connection sends again
 * whatever is still queued.
 */
#include "ws/live_connection.h"

#include "storage_net/tls_configuration.h"
#include "ws/reconnect_backoff.h"

#include "tandril/failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QtDebug>

namespace tandril::core {

namespace {

// checkAlive runs on each 20 s tick and aborts at the first tick past the 45 s limit, so a silent
// socket is dropped between 45 and 65 s after it was last heard.
constexpr int pingIntervalMs = 20000;
// Without any frame or pong for this long the connection is taken as dead and replaced.
constexpr qint64 silenceLimitMs = 45000;

// Statuses the server gives for a passing condition: worth sending again later on the same connection.
bool isTransient(int status)
{
    // A missing status reads as 0 through toInt and counts as transient, as do 5xx, 408 and 429. A
    // 404, for example, is not transient.
    return status <= 0 || status >= 500 || status == 408 || status == 429;
}

QString itemIdOf(const QJsonObject &event)
{
    // An event may carry item_id at the top level or only inside its payload. The top-level key
    // wins whenever it is present.
    if (event.contains(QStringLiteral("item_id")))
        return event.value(QStringLiteral("item_id")).toString();
    return event.value(QStringLiteral("payload")).toObject().value(QStringLiteral("item_id")).toString();
}

void logFailure(const char *what, const QString &text)
{
    qWarning("app_core: websocket %s failed: %s", what, qUtf8Printable(text));
}

} // namespace

LiveConnection::LiveConnection(QObject *parent, LiveConnectionHooks hooks, PlaceholderBoard &placeholders)
    : QObject(parent), m_hooks(std::move(hooks)), m_placeholders(placeholders)
{
    m_socket.setParent(this);
    // Single-shot, so that isActive in scheduleReconnect tells whether a retry is already waiting.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LiveConnection::connectNow);
    connect(&m_ping, &QTimer::timeout, this, &LiveConnection::checkAlive);
    m_resend.setSingleShot(true);
    connect(&m_resend, &QTimer::timeout, this, &LiveConnection::sendPending);
    connect(&m_socket, &QWebSocket::connected, this, &LiveConnection::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &LiveConnection::onDisconnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &LiveConnection::onMessage);
    // A pong counts as hearing from the server, just as any text message does in onMessage.
    connect(&m_socket, &QWebSocket::pong, this, [this] { m_lastHeardMs = m_hooks.nowMs(); });
}

LiveConnection::~LiveConnection()
{
    // Cleared before abort, so a disconnected signal raised by the abort schedules no reconnect.
    m_running = false;
    m_socket.abort();
}

bool LiveConnection::isConnected() const
{
    return m_connected;
}

void LiveConnection::start()
{
    m_running = true;
    // Resetting the count makes the first retry after a manual start use the base delay again.
    m_failures = 0;
    m_retry.stop();
    // Aborted first because connectNow does nothing unless the socket is unconnected.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    connectNow();
}

void LiveConnection::stop()
{
    m_running = false;
    m_retry.stop();
    // With m_running already false, the disconnect that follows schedules no retry. The
    // placeholders are dropped as well, since no arrival can clear them any more.
    m_socket.close();
    m_socket.abort();
    m_placeholders.clear();
}

void LiveConnection::connectNow()
{
    if (!m_running || m_socket.state() != QAbstractSocket::UnconnectedState)
        return;
    ConnectionSettings settings;
    try {
        // If this throws, the default empty settings fall through to the check below, which
        // schedules a retry.
        settings = m_hooks.settings();
    } catch (const Failure &failure) {
        logFailure("settings", failure.text());
    }
    const QUrl url(settings.url, QUrl::StrictMode);
    if (!url.isValid() || settings.accessToken.isEmpty() ||
        (url.scheme() != QStringLiteral("wss") && url.scheme() != QStringLiteral("ws"))) {
        // Not signed in yet (or no address): look again later.
        scheduleReconnect();
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + settings.accessToken.toUtf8());
    request.setRawHeader("X-Device-Id", settings.deviceId.toUtf8());
    m_socket.setSslConfiguration(tlsConfiguration());
    m_socket.open(request);
}

void LiveConnection::onConnected()
{
    // A completed handshake resets the back-off, so the first retry after a later drop waits
    // between 125 and 250 ms.
    m_failures = 0;
    m_connected = true;
    // Fresh tracking sets mean that every still-queued event is sent on this connection, including
    // those refused on the previous one.
    m_inFlight.clear();
    m_metaOps.clear();
    m_transientRefusals = 0;
    m_lastHeardMs = m_hooks.nowMs();
    m_ping.start(pingIntervalMs);
    Q_EMIT connectedChanged(true);
    sendPending();
}

void LiveConnection::onDisconnected()
{
    // A failed handshake also ends here with m_connected already false. In that case no signal is
    // emitted, but a reconnect is still scheduled.
    const bool wasConnected = m_connected;
    m_connected = false;
    m_ping.stop();
    m_resend.stop();
    // Whatever was not acknowledged stays queued and goes by the next connection or the application's upload.
    m_inFlight.clear();
    m_metaOps.clear();
    if (wasConnected)
        Q_EMIT connectedChanged(false);
    scheduleReconnect();
}

void LiveConnection::scheduleReconnect()
{
    if (!m_running || m_retry.isActive())
        return;
    // The jitter is drawn from [0, 1). m_failures counts the retries scheduled since the last
    // success. For example, the third retry in a row uses 250 << 2 = 1000 ms minus up to half of
    // it.
    const double jitter = std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    m_retry.start(reconnectDelay(m_failures, jitter));
    ++m_failures;
}

void LiveConnection::checkAlive()
{
    if (m_hooks.nowMs() - m_lastHeardMs > silenceLimitMs) {
        m_socket.abort();
        return;
    }
    m_socket.ping();
}

void LiveConnection::sendPending()
{
    if (!m_connected)
        return;
    QList<QString> events;
    QList<QString> changes;
    try {
        // Events are sent before changes. A throw from either hook abandons both lists, with
        // nothing marked as in flight.
        events = m_hooks.pendingEvents();
        if (m_hooks.pendingMetaEvents)
            changes = m_hooks.pendingMetaEvents();
    } catch (const Failure &failure) {
        logFailure("reading the queue", failure.text());
        return;
    }
    sendQueue(events, false);
    sendQueue(changes, true);
}

// Events go as queued ("event"); a change goes without its op id ("meta"), which is kept to mark it synced.
void LiveConnection::sendQueue(const QList<QString> &texts, bool meta)
{
    for (const QString &text : texts) {
        // Text that is not a JSON object yields an empty object and so an empty event id, and it
        // is skipped.
        QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString eventId = event.value(QStringLiteral("event_id")).toString();
        // The in-flight check keeps an event from going out twice when sendPending runs again
        // before its ack, for example after outgoingQueued.
        if (eventId.isEmpty() || m_inFlight.contains(eventId))
            continue;
        m_inFlight.insert(eventId);
        if (meta)
            m_metaOps.insert(eventId, event.take(QStringLiteral("op_id")).toString());
        sendJson({{QStringLiteral("type"), meta ? QStringLiteral("meta") : QStringLiteral("event")},
                  {QStringLiteral("event"), event}});
    }
}

void LiveConnection::announce(const Announcement &announcement)
{
    if (!m_connected)
        return;
    for (const QString &groupId : announcement.groupIds) {
        sendJson({{QStringLiteral("type"), QStringLiteral("announce")},
                  {QStringLiteral("item_id"), announcement.itemId},
                  {QStringLiteral("content_type"), announcement.contentType},
                  {QStringLiteral("payload_size_bytes"), announcement.payloadSizeBytes},
                  {QStringLiteral("group_id"), groupId}});
    }
}

void LiveConnection::sendJson(const QJsonObject &message)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void LiveConnection::acknowledged(const QString &eventId)
{
    // Any acknowledgement resets the growing wait used for transient refusals.
    m_transientRefusals = 0;
    m_inFlight.remove(eventId);
    // An id found in m_metaOps belongs to a change and is marked by its op id. Any other id is an
    // event and is marked by its event id.
    if (const auto op = m_metaOps.constFind(eventId); op != m_metaOps.constEnd()) {
        const QString opId = *op;
        m_metaOps.erase(op);
        m_hooks.markMetaSynced(opId);
        return;
    }
    m_hooks.markSynced(eventId);
}

void LiveConnection::refused(const QJsonObject &message)
{
    const QString eventId = message.value(QStringLiteral("event_id")).toString();
    const int status = message.value(QStringLiteral("status")).toInt();
    logFailure("event", QStringLiteral("%1 %2").arg(status).arg(message.value(QStringLiteral("message")).toString()));
    if (eventId.isEmpty() || !isTransient(status))
        return; // kept in flight: not sent again on this connection
    // Removing the id from the in-flight set lets the sendPending started by m_resend pick the
    // event up again.
    m_inFlight.remove(eventId);
    m_metaOps.remove(eventId);
    // Only one resend waits at a time. Its delay has no jitter and grows with each consecutive
    // transient refusal (250, 500, 1000 ms and so on), and it starts over after the next ack or
    // connection.
    if (!m_resend.isActive())
        m_resend.start(reconnectDelay(m_transientRefusals++, 0.0));
}

void LiveConnection::onMessage(const QString &text)
{
    m_lastHeardMs = m_hooks.nowMs();
    // A message that does not parse yields an empty type and is otherwise ignored, but it still
    // counts as hearing from the server.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    try {
        if (type == QStringLiteral("event")) {
            const QJsonObject event = message.value(QStringLiteral("event")).toObject();
            // The placeholder for the item is removed only if applyEvent did not throw.
            m_hooks.applyEvent(QJsonDocument(event).toJson(QJsonDocument::Compact));
            m_placeholders.arrived(itemIdOf(event));
        } else if (type == QStringLiteral("announce")) {
            // The receive time stamped here is what the board's timeout is measured from.
            m_placeholders.announce({message.value(QStringLiteral("item_id")).toString(),
                                     message.value(QStringLiteral("content_type")).toString(),
                                     message.value(QStringLiteral("payload_size_bytes")).toInteger(),
                                     m_hooks.nowMs()});
        } else if (type == QStringLiteral("ack")) {
            acknowledged(message.value(QStringLiteral("event_id")).toString());
        } else if (type == QStringLiteral("ping")) {
            // This answers the server's application-level ping, which is separate from the
            // websocket ping sent by checkAlive.
            m_socket.sendTextMessage(QStringLiteral("{\"type\":\"pong\"}"));
        } else if (type == QStringLiteral("error")) {
            refused(message);
        }
    } catch (const Failure &failure) {
        logFailure(qPrintable(type), failure.text());
    }
}

} // namespace tandril::core
