/*
 * Calls the backend's account endpoints through ApiClient. Each call builds a JSON body from its
 * arguments, with keys in the order of the add calls, and sends it to a fixed path. login and
 * registerAccount share signIn and parse the answer into AuthTokens; the other calls never read
 * the response body. logout and revokeAllSessions catch HttpFailure, while the rest let any
 * failure reach the caller.
 */
#include "infrastructure/api/auth_api_service.h"

#include "infrastructure/api/api_client.h"
#include "infrastructure/api/http_failure.h"
#include "infrastructure/api/json_body.h"

namespace tandril {

// Request bodies are built in named locals before the co_await: g++ 12 mishandles a builder temporary that has to
// live across the suspension of the awaited call.

QCoro::Task<AuthTokens>
AuthApiService::signIn(QString path, QString email, QString password, std::optional<QString> deviceId)
{
    OrderedJsonObject body;
    body.add(QStringLiteral("email"), email).add(QStringLiteral("password"), password);
    // A missing or empty deviceId leaves "device_id" out of the body entirely rather than sending
    // an empty value.
    if (deviceId && !deviceId->isEmpty())
        body.add(QStringLiteral("device_id"), *deviceId);
    const QByteArray json = body.toJson();
    // A status outside 200-299 throws HttpFailure here, so the tokens are read only from a
    // successful answer.
    const HttpResponse response = co_await m_client.post(std::move(path), json);
    co_return AuthTokens::fromJson(response.body);
}

QCoro::Task<AuthTokens> AuthApiService::login(QString email, QString password, std::optional<QString> deviceId)
{
    return signIn(QStringLiteral("/api/v1/auth/login"), std::move(email), std::move(password), std::move(deviceId));
}

QCoro::Task<AuthTokens>
AuthApiService::registerAccount(QString email, QString password, std::optional<QString> deviceId)
{
    return signIn(QStringLiteral("/api/v1/auth/register"), std::move(email), std::move(password), std::move(deviceId));
}

QCoro::Task<> AuthApiService::logout()
{
    try {
        // Sent with no body at all; only HttpFailure is caught, so any other exception still
        // reaches the caller.
        co_await m_client.post(QStringLiteral("/api/v1/auth/logout"));
    } catch (const HttpFailure &) {
        // The caller signs out locally whatever the backend answered.
    }
}

QCoro::Task<> AuthApiService::forgotPassword(QString email)
{
    OrderedJsonObject body;
    body.add(QStringLiteral("email"), email);
    const QByteArray json = body.toJson();
    // Success here means only that no failure was thrown; the backend's answer is discarded.
    co_await m_client.post(QStringLiteral("/api/v1/auth/forgot-password"), json);
}

QCoro::Task<> AuthApiService::resetPassword(QString email, QString code, QString newPassword)
{
    OrderedJsonObject body;
    body.add(QStringLiteral("email"), email)
        .add(QStringLiteral("code"), code)
        .add(QStringLiteral("new_password"), newPassword);
    const QByteArray json = body.toJson();
    co_await m_client.post(QStringLiteral("/api/v1/auth/reset-password"), json);
}

QCoro::Task<> AuthApiService::changePassword(QString currentPassword, QString newPassword)
{
    OrderedJsonObject body;
    body.add(QStringLiteral("current_password"), currentPassword).add(QStringLiteral("new_password"), newPassword);
    const QByteArray json = body.toJson();
    co_await m_client.post(QStringLiteral("/api/v1/auth/change-password"), json);
}

QCoro::Task<> AuthApiService::revokeAllSessions()
{
    try {
        co_await m_client.post(QStringLiteral("/api/v1/auth/revoke-all-sessions"));
    } catch (const HttpFailure &) {
        // Like logout: the caller goes on with its own clean-up.
    }
}

QCoro::Task<> AuthApiService::deleteAccount(QString password)
{
    OrderedJsonObject body;
    body.add(QStringLiteral("password"), password);
    const QByteArray json = body.toJson();
    // The only call here that uses DELETE, with the password carried in a JSON body.
    co_await m_client.deleteResource(QStringLiteral("/api/v1/auth/account"), json);
}

} // namespace tandril
