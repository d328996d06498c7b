#pragma once

#include "ws/placeholder_board.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QWebSocket>

#include <functional>
#include <random>

namespace tandril::core {

// Where and as whom the connection signs in; read again before every attempt, so a refreshed token is used.
struct ConnectionSettings
{
    QString url;
    QString accessToken;
    QString deviceId;
};

// What the connection does with the core's state. Each may throw Failure; the connection logs and carries on.
struct LiveConnectionHooks
{
    std::function<ConnectionSettings()> settings;
    // Applies one backend event (its JSON object) to the local history.
    std::function<void(const QByteArray &event)> applyEvent;
    // This device's queued events, as JSON texts carrying "event_id".
    std::function<QList<QString>()> pendingEvents;
    std::function<void(const QString &eventId)> markSynced;
    std::function<qint64()> nowMs;
};

// The core's websocket to the backend (messages in docs/protocol.md). While running it keeps itself connected,
// reconnecting with capped jittered back-off; it applies pushed events at once, records announcements as
// placeholders, and sends this device's queued events, marking each synced once the server acknowledges it.
// Lives on the worker thread.
class LiveConnection : public QObject
{
    Q_OBJECT

public:
    LiveConnection(QObject *parent, LiveConnectionHooks hooks, PlaceholderBoard &placeholders);
    ~LiveConnection() override;

    // Connects now, dropping any connection there is.
    void start();
    void stop();
    // Sends the queued events that are not already on their way.
    void sendPending();
    bool isConnected() const;

Q_SIGNALS:
    void connectedChanged(bool connected);

private:
    void connectNow();
    void onConnected();
    void onDisconnected();
    void onMessage(const QString &text);
    void scheduleReconnect();
    void checkAlive();

    LiveConnectionHooks m_hooks;
    PlaceholderBoard &m_placeholders;
    QWebSocket m_socket;
    QTimer m_retry;
    QTimer m_ping;
    QTimer m_outgoingPoll;
    std::mt19937 m_random{std::random_device{}()};
    int m_failures = 0;
    bool m_running = false;
    bool m_connected = false;
    qint64 m_lastHeardMs = 0;
    QSet<QString> m_inFlight;
};

} // namespace tandril::core
