#pragma once

#include "accounts/clock.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tandril::server {

struct RateLimit
{
    int attempts = 10; // allowed per window; 0 turns the limit off
    std::int64_t windowSeconds = 300;
};

// Counts attempts per key in fixed windows. Memory stays bounded: windows that have ended are swept out.
class RateLimiter
{
public:
    explicit RateLimiter(const Clock &clock) : m_clock(clock) {}

    // Records one attempt; yields 0 when it is allowed, otherwise the seconds until the window ends.
    std::int64_t attempt(const std::string &key, const RateLimit &limit);

private:
    struct Window
    {
        std::int64_t endsAt = 0;
        int count = 0;
    };

    void sweep(std::int64_t now);

    const Clock &m_clock;
    std::mutex m_mutex;
    std::unordered_map<std::string, Window> m_windows;
    std::int64_t m_nextSweep = 0;
};

} // namespace tandril::server
