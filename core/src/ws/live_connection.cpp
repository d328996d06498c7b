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

constexpr int pingIntervalMs = 20000;
// Without any frame or pong for this long the connection is taken as dead and replaced.
constexpr qint64 silenceLimitMs = 45000;
// Events queued without a nudge (captured on another thread) still leave within this.
constexpr int outgoingPollMs = 1000;

QString itemIdOf(const QJsonObject &event)
{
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
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &LiveConnection::connectNow);
    connect(&m_ping, &QTimer::timeout, this, &LiveConnection::checkAlive);
    connect(&m_outgoingPoll, &QTimer::timeout, this, &LiveConnection::sendPending);
    connect(&m_socket, &QWebSocket::connected, this, &LiveConnection::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &LiveConnection::onDisconnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &LiveConnection::onMessage);
    connect(&m_socket, &QWebSocket::pong, this, [this] { m_lastHeardMs = m_hooks.nowMs(); });
}

LiveConnection::~LiveConnection()
{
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
    m_failures = 0;
    m_retry.stop();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    connectNow();
}

void LiveConnection::stop()
{
    m_running = false;
    m_retry.stop();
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
    m_failures = 0;
    m_connected = true;
    m_inFlight.clear();
    m_lastHeardMs = m_hooks.nowMs();
    m_ping.start(pingIntervalMs);
    m_outgoingPoll.start(outgoingPollMs);
    Q_EMIT connectedChanged(true);
    sendPending();
}

void LiveConnection::onDisconnected()
{
    const bool wasConnected = m_connected;
    m_connected = false;
    m_ping.stop();
    m_outgoingPoll.stop();
    // Whatever was not acknowledged stays queued and goes by the next connection or the application's upload.
    m_inFlight.clear();
    if (wasConnected)
        Q_EMIT connectedChanged(false);
    scheduleReconnect();
}

void LiveConnection::scheduleReconnect()
{
    if (!m_running || m_retry.isActive())
        return;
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
    QList<QString> pending;
    try {
        pending = m_hooks.pendingEvents();
    } catch (const Failure &failure) {
        logFailure("reading the queue", failure.text());
        return;
    }
    for (const QString &text : pending) {
        const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString eventId = event.value(QStringLiteral("event_id")).toString();
        if (eventId.isEmpty() || m_inFlight.contains(eventId))
            continue;
        m_inFlight.insert(eventId);
        const QJsonObject message{{QStringLiteral("type"), QStringLiteral("event")}, {QStringLiteral("event"), event}};
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
}

void LiveConnection::onMessage(const QString &text)
{
    m_lastHeardMs = m_hooks.nowMs();
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    try {
        if (type == QStringLiteral("event")) {
            const QJsonObject event = message.value(QStringLiteral("event")).toObject();
            m_hooks.applyEvent(QJsonDocument(event).toJson(QJsonDocument::Compact));
            m_placeholders.arrived(itemIdOf(event));
        } else if (type == QStringLiteral("announce")) {
            m_placeholders.announce({message.value(QStringLiteral("item_id")).toString(),
                                     message.value(QStringLiteral("content_type")).toString(),
                                     message.value(QStringLiteral("payload_size_bytes")).toInteger(),
                                     m_hooks.nowMs()});
        } else if (type == QStringLiteral("ack")) {
            const QString eventId = message.value(QStringLiteral("event_id")).toString();
            m_inFlight.remove(eventId);
            m_hooks.markSynced(eventId);
        } else if (type == QStringLiteral("ping")) {
            m_socket.sendTextMessage(QStringLiteral("{\"type\":\"pong\"}"));
        } else if (type == QStringLiteral("reject")) {
            // Left queued and not sent again on this connection: the application's upload reports the error.
            logFailure("event", message.value(QStringLiteral("error")).toString());
        }
    } catch (const Failure &failure) {
        logFailure(qPrintable(type), failure.text());
    }
}

} // namespace tandril::core
