/*
 * Wraps one QNetworkAccessManager and one TLS configuration, so every request trusts the
 * certificate file given at construction. request() is the single path to the network. signIn()
 * and feed() call it and each pick one field out of the JSON object it returns. tls() gives the
 * same configuration to other code that needs to trust the same server.
 */
#pragma once

#include "tandril/failure.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace tandril::testing {

// A plain HTTPS client for the parts of the backend the core does not speak itself: blocking JSON requests (the
// caller's event loop runs meanwhile). Raises Failure on any error.
class BackendClient
{
public:
    BackendClient(QString host, const QString &certificateFile) : m_host(std::move(host))
    {
        // Starts from the system defaults and adds the file's certificates as extra CAs, so the
        // system roots still apply; a file with no readable certificate adds none.
        m_tls = QSslConfiguration::defaultConfiguration();
        m_tls.addCaCertificates(QSslCertificate::fromPath(certificateFile));
    }

    QJsonObject request(const QByteArray &verb, const QString &path, const QJsonObject &body, const QString &token)
    {
        // m_host is placed between the scheme and the path as given, so it may carry a port.
        QNetworkRequest request(QUrl(QStringLiteral("https://") + m_host + path));
        request.setSslConfiguration(m_tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // A GET sends an empty body and ignores body; every other verb sends body as compact JSON,
        // which is "{}" when the caller passes an empty object.
        QNetworkReply *reply = m_network.sendCustomRequest(
            request, verb, verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The reply may finish before the connection is made, and finished() is not emitted a
        // second time, so exec() would never return; the check skips the loop in that case.
        if (!reply->isFinished())
            loop.exec();
        // deleteLater frees the reply only once control returns to an event loop, so reading its
        // error and body below is still valid.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            throw Failure(QString::fromUtf8(verb) + u' ' + path + QStringLiteral(": ") + reply->errorString() + u' ' +
                          QString::fromUtf8(reply->readAll()));
        // A body that is not a JSON object gives an empty object, so signIn and feed then return
        // an empty token or an empty array instead of raising.
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // Signs up (or, when the account exists, signs in) as the given device; returns the access token.
    QString signIn(const QString &path, const QString &email, const QString &password, const QString &deviceId)
    {
        return request("POST",
                       path,
                       {{QStringLiteral("email"), email},
                        {QStringLiteral("password"), password},
                        {QStringLiteral("device_id"), deviceId}},
                       {})
            .value(QStringLiteral("access_token"))
            .toString();
    }

    QJsonArray feed(const QString &token)
    {
        // Asks for events from sequence 0 and at most 200 of them; no further page is requested.
        return request("GET", QStringLiteral("/api/v1/sync/events?from_sequence=0&limit=200"), {}, token)
            .value(QStringLiteral("events"))
            .toArray();
    }

    QSslConfiguration tls() const { return m_tls; }

private:
    QString m_host;
    QSslConfiguration m_tls;
    QNetworkAccessManager m_network;
};

} // namespace tandril::testing
