/*
 * Guards one reply with two single-shot timers. The connect timer runs from construction until
 * upload bytes go out or the request is sent. After sending, the receive timer runs and restarts
 * on header or download progress. When either timer fires, it records a reason and aborts the
 * reply, and finishing stops both timers.
 */
#include "infrastructure/api/reply_deadlines.h"

#include <QNetworkReply>

namespace tandril {

ReplyDeadlines::ReplyDeadlines(QNetworkReply *reply,
                               std::chrono::milliseconds connectTimeout,
                               std::chrono::milliseconds receiveTimeout)
    : m_reply(reply), m_receiveTimeout(receiveTimeout)
{
    m_connectTimer.setSingleShot(true);
    m_receiveTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] { expire(QStringLiteral("Connection timed out")); });
    connect(&m_receiveTimer, &QTimer::timeout, this, [this] {
        expire(QStringLiteral("Timed out waiting for the server's answer"));
    });
    // The first uploaded bytes stop the connect timer without starting the receive timer, so no
    // deadline runs while the body is uploading.
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0)
            m_connectTimer.stop();
    });
    connect(reply, &QNetworkReply::requestSent, this, &ReplyDeadlines::onConnected);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyDeadlines::onProgress);
    connect(reply, &QNetworkReply::downloadProgress, this, &ReplyDeadlines::onProgress);
    // Stopping both timers on finish keeps a late timeout from aborting a completed reply or
    // overwriting the description.
    connect(reply, &QNetworkReply::finished, this, [this] {
        m_connectTimer.stop();
        m_receiveTimer.stop();
    });
    m_connectTimer.start(connectTimeout);
}

void ReplyDeadlines::onConnected()
{
    m_connectTimer.stop();
    m_receiveTimer.start(m_receiveTimeout);
}

void ReplyDeadlines::onProgress()
{
    // Restarts only a running timer, so progress that arrives before requestSent does not start
    // the receive deadline.
    if (m_receiveTimer.isActive())
        m_receiveTimer.start(m_receiveTimeout);
}

void ReplyDeadlines::expire(const QString &description)
{
    // The reason is stored before abort so that it is already readable when the abort makes the
    // reply finish with an error.
    m_description = description;
    m_reply->abort();
}

} // namespace tandril
