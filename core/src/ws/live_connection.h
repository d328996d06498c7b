#pragma once

#include "ws/placeholder_board.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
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
    // This device's queued changes, as JSON texts carrying "op_id" and "event_id"; may be left empty.
    std::function<QList<QString>()> pendingMetaEvents;
    std::function<void(const QString &opId)> markMetaSynced;
    std::function<qint64()> nowMs;
};

// An upload that has started: the receiving devices show it as a placeholder until the item arrives.
struct Announcement
{
    QString itemId;
    QString contentType;
    qint64 payloadSizeBytes = 0;
    QStringList groupIds; // one message per scope
};

// The core's websocket to the backend (messages in docs/protocol.md). While running it keeps itself connected,
// reconnecting with capped jittered back-off; it applies pushed events at once, records announcements as
// placeholders, and sends this device's queued events and changes, marking each synced once the server
// acknowledges it. An event the server refuses (a 4xx other than 408 and 429) is not sent again on this
// connection: it stays queued for the application's upload, which reports the error. One refused for a passing
// reason (5xx, 408, 429) is sent again after a growing wait. Lives on the worker thread.
class LiveConnection : public QObject
{
    Q_OBJECT

public:
    LiveConnection(QObject *parent, LiveConnectionHooks hooks, PlaceholderBoard &placeholders);
    ~LiveConnection() override;

    // Connects now, dropping any connection there is.
    void start();
    void stop();
    // Sends the queued events and changes that are not already on their way.
    void sendPending();
    // Tells the scopes' other devices about an upload in progress; dropped while not connected.
    void announce(const Announcement &announcement);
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
    void sendQueue(const QList<QString> &texts, bool meta);
    void acknowledged(const QString &eventId);
    void refused(const QJsonObject &message);
    void sendJson(const QJsonObject &message);

    LiveConnectionHooks m_hooks;
    PlaceholderBoard &m_placeholders;
    QWebSocket m_socket;
    QTimer m_retry;
    QTimer m_ping;
    QTimer m_resend;
    std::mt19937 m_random{std::random_device{}()};
    int m_failures = 0;
    int m_transientRefusals = 0;
    bool m_running = false;
    bool m_connected = false;
    qint64 m_lastHeardMs = 0;
    // Event ids sent on this connection and not acknowledged (refused ones stay here until the next connection).
    QSet<QString> m_inFlight;
    // The op id of each change in flight, by its event id.
    QHash<QString, QString> m_metaOps;
};

} // namespace tandril::core
