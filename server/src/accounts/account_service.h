#pragma once

#include "accounts/access_tokens.h"
#include "accounts/caller.h"
#include "accounts/caller_cache.h"
#include "accounts/clock.h"
#include "accounts/password_hasher.h"
#include "accounts/rate_limiter.h"
#include "mail/mailer.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tandril::server {

struct AccountSettings
{
    std::int64_t refreshTokenLifetime = 30 * 24 * 3600;
    std::int64_t resetCodeLifetime = 15 * 60;
    int resetCodeTries = 5;
    RateLimit loginPerAccount{10, 300};
    RateLimit loginPerAddress{50, 300};
    RateLimit resetPerAccount{5, 3600};
    RateLimit resetPerAddress{20, 3600};
    // How long a checked access token is trusted before its session is looked up again (see CallerCache).
    std::int64_t sessionRecheck = 1;
};

struct TokenPair
{
    std::string accessToken;
    std::string refreshToken;
    std::string userId;
};

// Accounts, sign-in sessions and password resets. Refusals are thrown as HttpError.
class AccountService
{
public:
    AccountService(Database &db,
                   const Clock &clock,
                   const PasswordHasher &hasher,
                   const AccessTokens &tokens,
                   RateLimiter &limiter,
                   Mailer &mailer,
                   std::string resetCodeKey,
                   AccountSettings settings);

    TokenPair registerAccount(const std::string &email, const std::string &password, const std::string &deviceId);
    TokenPair login(const std::string &email,
                    const std::string &password,
                    const std::string &deviceId,
                    const std::string &address);
    TokenPair refresh(const std::string &refreshToken);

    // The caller of a request carrying "Authorization: Bearer <access token>"; 401 when there is none that holds.
    Caller authenticate(const std::string &authorizationHeader) const;
    // Whether a caller authenticated earlier is still signed in: its token unexpired, its session not ended.
    bool stillSignedIn(const Caller &caller) const;

    void logout(const Caller &caller);
    std::int64_t revokeOtherSessions(const Caller &caller);
    void changePassword(const Caller &caller, const std::string &current, const std::string &next);
    void deleteAccount(const Caller &caller, const std::string &password);

    void requestPasswordReset(const std::string &email, const std::string &address);
    void resetPassword(const std::string &email,
                       const std::string &code,
                       const std::string &newPassword,
                       const std::string &address);

private:
    TokenPair startSession(Sql &sql, const std::string &userId, const std::string &deviceId);
    std::string newRefreshToken(Sql &sql, const std::string &sessionId);
    std::optional<std::pair<std::string, std::string>> findUser(const std::string &email) const; // id, hash
    std::string passwordHashOf(const std::string &userId) const;
    bool sessionExists(const Caller &caller) const;
    void endSessions(const std::function<void(Sql &)> &work);
    void throttle(const std::string &action,
                  const std::string &email,
                  const std::string &address,
                  const RateLimit &perAccount,
                  const RateLimit &perAddress);
    std::string resetCodeDigest(const std::string &userId, const std::string &code) const;

    Database &m_db;
    const Clock &m_clock;
    const PasswordHasher &m_hasher;
    const AccessTokens &m_tokens;
    RateLimiter &m_limiter;
    Mailer &m_mailer;
    std::string m_resetCodeKey;
    AccountSettings m_settings;
    mutable CallerCache m_callers;
};

// Trims and lower-cases an e-mail address; 400 naming member when it is not one.
std::string normalisedEmail(const std::string &email, const std::string &member = "email");
// 400 naming member when a new password is shorter than 8 characters.
void checkNewPassword(const std::string &password, const std::string &member);

} // namespace tandril::server
