#pragma once

#include <cstdint>
#include <string>

namespace tandril::server {

// The signed-in user behind a request.
struct Caller
{
    std::string userId;
    std::string sessionId;
    std::string deviceId;
    std::int64_t expiresAt = 0; // the access token's expiry, Unix seconds
};

} // namespace tandril::server
