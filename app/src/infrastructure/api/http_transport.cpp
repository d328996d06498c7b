/*
 * Sends one HttpRequest over HTTPS through a QNetworkAccessManager and turns the reply into an
 * HttpResponse or an HttpFailure. The base URL and the TLS configuration are built once, in the
 * constructor. Each send builds a QNetworkRequest, arms the connect and receive deadlines and
 * awaits the reply. No status or a transport error becomes a failure without a response; a status
 * outside 200-299 becomes a failure with one under SuccessOnly.
 */
#include "infrastructure/api/http_transport.h"

#include "infrastructure/api/http_failure.h"
#include "infrastructure/api/json_body.h"
#include "infrastructure/api/reply_deadlines.h"

#include <tandril/failure.h>

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QSslCertificate>

#include <memory>

namespace tandril {

namespace {

struct DeleteLater
{
    // deleteLater defers destruction to the event loop, so the reply is not destroyed while Qt may
    // still be inside one of its signal emissions.
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString statusDescription(int status, const QString &reason)
{
    QString text = QStringLiteral("Request failed with status ") + QString::number(status);
    // For example, status 404 with reason "Not Found" gives "Request failed with status 404 (Not
    // Found)".
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

// Connection, time-out, TLS and proxy errors: the answer, if any, is incomplete. Errors from 200 upwards only
// describe the status of a complete answer.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

QSslConfiguration sslConfigurationTrusting(const QString &extraCaFile)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // With no extra file, the default configuration is used unchanged; a file yielding no
    // certificate is an error rather than a silent fallback to the system store alone.
    if (extraCaFile.isEmpty())
        return ssl;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
    if (extra.isEmpty())
        throw Failure(QStringLiteral("No CA certificate could be read from ") + extraCaFile);
    // Reading the system's CA store takes a noticeable moment; it does not change while the process runs.
    static const QList<QSslCertificate> systemCertificates = QSslConfiguration::systemCaCertificates();
    QList<QSslCertificate> trusted = systemCertificates;
    trusted += extra;
    // setCaCertificates replaces the whole list, which is why the system certificates are copied
    // in first.
    ssl.setCaCertificates(trusted);
    return ssl;
}

// Construction throws when the extra CA file yields no certificate, so a bad configuration fails
// here rather than on the first request.
HttpTransport::HttpTransport(ApiConfig config)
    : m_config(std::move(config)), m_baseUrl(QStringLiteral("https://") + m_config.backendHost),
      m_ssl(sslConfigurationTrusting(m_config.extraCaFile))
{}

QNetworkRequest HttpTransport::networkRequestFor(const HttpRequest &request) const
{
    QUrl url = m_baseUrl;
    url.setPath(request.path, QUrl::TolerantMode);
    if (!request.query.isEmpty())
        url.setQuery(request.query);
    QNetworkRequest networkRequest(url);
    // Set before the request's own headers, so a request header named Content-Type replaces it.
    networkRequest.setRawHeader("Content-Type", "application/json");
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setSslConfiguration(m_ssl);
    // Redirects are answers like any other status: the bearer token never follows one elsewhere.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return networkRequest;
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request, StatusPolicy policy)
{
    const QNetworkRequest networkRequest = networkRequestFor(request);
    // A request without a body goes through the overload that takes no data, so nothing is sent
    // rather than an empty text.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.body ? m_network.sendCustomRequest(networkRequest, request.method, *request.body)
                     : m_network.sendCustomRequest(networkRequest, request.method));
    const ReplyDeadlines deadlines(reply.get(), m_config.connectTimeout, m_config.receiveTimeout);
    co_await reply.get();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid() || isTransportError(reply->error())) {
        // A non-empty timeout description from the deadlines replaces Qt's own error text.
        const QString description =
            deadlines.timeoutDescription().isEmpty() ? reply->errorString() : deadlines.timeoutDescription();
        throw HttpFailure::withoutResponse(description);
    }

    // The body is decoded before the status check, so a failure with a response still carries it.
    HttpResponse response{statusAttribute.toInt(), decodeResponseBody(reply->readAll())};
    const bool success = response.status >= 200 && response.status <= 299;
    // Under any policy other than SuccessOnly, every status, including redirects, is returned to
    // the caller.
    if (!success && policy == StatusPolicy::SuccessOnly) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw HttpFailure::fromResponse(response.status, response.body, statusDescription(response.status, reason));
    }
    co_return response;
}

} // namespace tandril
