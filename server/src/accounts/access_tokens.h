#pragma once

#include "accounts/clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tandril::server {

struct AccessClaims
{
    std::string userId;         // "sub"
    std::string sessionId;      // "sid": the sign-in this token belongs to
    std::string deviceId;       // "did", empty when the sign-in named no device
    std::int64_t expiresAt = 0; // "exp"
};

// Short-lived access tokens: JSON web tokens signed with HMAC-SHA256.
class AccessTokens
{
public:
    AccessTokens(std::string key, const Clock &clock, std::int64_t lifetimeSeconds);

    std::string issue(const std::string &userId, const std::string &sessionId, const std::string &deviceId) const;

    // The claims of a token that is well formed, signed with our key, of algorithm HS256 and not expired.
    std::optional<AccessClaims> verify(const std::string &token) const;

private:
    std::string m_key;
    const Clock &m_clock;
    std::int64_t m_lifetime;
};

} // namespace tandril::server
