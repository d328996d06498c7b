#pragma once

#include "infrastructure/api/auth_tokens.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tandril {

class ApiClient;

// The account endpoints: sign-in, account creation, sign-out, password reset and change, revoking sessions and
// deleting the account. Inputs are sent as given; the screens trim and check them.
class AuthApiService
{
public:
    explicit AuthApiService(ApiClient &client) : m_client(client) {}

    QCoro::Task<AuthTokens> login(QString email, QString password, std::optional<QString> deviceId = std::nullopt);
    QCoro::Task<AuthTokens>
    registerAccount(QString email, QString password, std::optional<QString> deviceId = std::nullopt);
    // Never fails because of the network or the backend.
    QCoro::Task<> logout();
    QCoro::Task<> forgotPassword(QString email);
    QCoro::Task<> resetPassword(QString email, QString code, QString newPassword);
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword);
    // Never fails because of the network or the backend.
    QCoro::Task<> revokeAllSessions();
    QCoro::Task<> deleteAccount(QString password);

private:
    QCoro::Task<AuthTokens> signIn(QString path, QString email, QString password, std::optional<QString> deviceId);

    ApiClient &m_client;
};

} // namespace tandril
