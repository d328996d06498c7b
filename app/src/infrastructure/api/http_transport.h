#pragma once

#include "infrastructure/api/api_config.h"
#include "infrastructure/api/http_request.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrl>

namespace tandril {

// The default TLS configuration, also trusting the CA certificates in a PEM file when one is named. Raises a
// Failure when the file holds none.
QSslConfiguration sslConfigurationTrusting(const QString &extraCaFile);

// The client without interceptors: base URL, time-outs, the JSON content type and the trusted CAs. The shared
// client sends through it, and so do the token refresh and the one retry after a refresh, which must not trigger
// another refresh.
class HttpTransport
{
public:
    enum class StatusPolicy
    {
        SuccessOnly, // a status outside 200-299 raises an HttpFailure
        AcceptAll,   // every status is an answer; only a missing response raises
    };

    // Raises a Failure when the extra CA file cannot be read.
    explicit HttpTransport(ApiConfig config);

    const QUrl &baseUrl() const { return m_baseUrl; }

    QCoro::Task<HttpResponse> send(HttpRequest request, StatusPolicy policy = StatusPolicy::SuccessOnly);

private:
    QNetworkRequest networkRequestFor(const HttpRequest &request) const;

    ApiConfig m_config;
    QUrl m_baseUrl;
    QSslConfiguration m_ssl;
    QNetworkAccessManager m_network;
};

} // namespace tandril
