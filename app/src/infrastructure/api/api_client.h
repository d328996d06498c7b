#pragma once

#include "infrastructure/api/http_request.h"

#include <QCoroTask>

namespace tandril {

class HttpTransport;
class SessionKeeper;
class SettingsStore;

// The shared client every backend service sends through. Before a request it adds the bearer token stored under
// "mw_access_token"; when a request fails with 401 it joins the one shared token refresh and sends the request
// once more through the plain client. Requests raise an HttpFailure unless the status is 200-299.
class ApiClient
{
public:
    ApiClient(SettingsStore &settings, HttpTransport &transport, SessionKeeper &session);

    QCoro::Task<HttpResponse> send(HttpRequest request);

    QCoro::Task<HttpResponse> get(QString path, QUrlQuery query = {});
    QCoro::Task<HttpResponse> post(QString path, std::optional<QByteArray> body = std::nullopt);
    QCoro::Task<HttpResponse> deleteResource(QString path, std::optional<QByteArray> body = std::nullopt);

private:
    void addBearer(HttpRequest &request);
    QCoro::Task<HttpResponse> retryAfterRefresh(HttpRequest request, std::exception_ptr firstFailure);

    SettingsStore &m_settings;
    HttpTransport &m_transport;
    SessionKeeper &m_session;
};

} // namespace tandril
