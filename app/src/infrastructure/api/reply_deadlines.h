#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QNetworkReply;

namespace tandril {

// Aborts a reply that is not sent within the connect time-out, or that, once sent, goes longer than the receive
// time-out without hearing from the server. There is no time-out for sending the body itself.
class ReplyDeadlines : public QObject
{
    Q_OBJECT
public:
    ReplyDeadlines(QNetworkReply *reply,
                   std::chrono::milliseconds connectTimeout,
                   std::chrono::milliseconds receiveTimeout);

    // Why the reply was aborted, or "" when no deadline passed.
    const QString &timeoutDescription() const { return m_description; }

private:
    void onConnected();
    void onProgress();
    void expire(const QString &description);

    QNetworkReply *m_reply;
    std::chrono::milliseconds m_receiveTimeout;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    QString m_description;
};

} // namespace tandril
