/*
 * Sends backend requests with the stored bearer token. On a 401 from any path not containing
 * "/auth/refresh", it awaits the session keeper's refresh and retries once with the new token. If
 * the refresh yields no token, or the retry throws anything, the caller sees the original 401
 * failure instead. get, post and deleteResource only build an HttpRequest and pass it to send.
 */
#include "infrastructure/api/api_client.h"

#include "infrastructure/api/http_failure.h"
#include "infrastructure/api/http_transport.h"
#include "infrastructure/api/session_keeper.h"
#include "infrastructure/settings/settings_store.h"

namespace tandril {

namespace {

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

ApiClient::ApiClient(SettingsStore &settings, HttpTransport &transport, SessionKeeper &session)
    : m_settings(settings), m_transport(transport), m_session(session)
{}

void ApiClient::addBearer(HttpRequest &request)
{
    QString token;
    try {
        // A settings store that throws leaves the request without an Authorization header rather
        // than failing it; an empty token does the same.
        token = m_settings.value(QStringLiteral("mw_access_token"));
    } catch (const std::exception &) {
        return;
    }
    if (!token.isEmpty())
        request.setHeader("Authorization", bearer(token));
}

QCoro::Task<HttpResponse> ApiClient::send(HttpRequest request)
{
    addBearer(request);
    std::exception_ptr refreshable;
    try {
        co_return co_await m_transport.send(request);
    } catch (const HttpFailure &failure) {
        // A request whose path contains "/auth/refresh" never triggers a refresh itself, so a
        // failing refresh cannot start another one.
        const bool mayRefresh =
            failure.hasResponse() && failure.status() == 401 && !request.path.contains(QStringLiteral("/auth/refresh"));
        if (!mayRefresh)
            throw;
        // The failure is kept and the retry is awaited after the handler, because co_await may not
        // appear inside a catch block.
        refreshable = std::current_exception();
    }
    co_return co_await retryAfterRefresh(std::move(request), refreshable);
}

QCoro::Task<HttpResponse> ApiClient::retryAfterRefresh(HttpRequest request, std::exception_ptr firstFailure)
{
    const auto token = co_await m_session._refreshOnce();
    if (!token)
        std::rethrow_exception(firstFailure);
    request.setHeader("Authorization", bearer(*token));
    try {
        co_return co_await m_transport.send(std::move(request));
    } catch (const std::exception &) {
        std::rethrow_exception(firstFailure);
    }
}

QCoro::Task<HttpResponse> ApiClient::get(QString path, QUrlQuery query)
{
    return send(HttpRequest{.method = "GET", .path = std::move(path), .query = std::move(query)});
}

QCoro::Task<HttpResponse> ApiClient::post(QString path, std::optional<QByteArray> body)
{
    return send(HttpRequest{.method = "POST", .path = std::move(path), .body = std::move(body)});
}

QCoro::Task<HttpResponse> ApiClient::deleteResource(QString path, std::optional<QByteArray> body)
{
    return send(HttpRequest{.method = "DELETE", .path = std::move(path), .body = std::move(body)});
}

} // namespace tandril
