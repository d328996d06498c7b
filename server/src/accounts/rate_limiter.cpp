/*
 * Counts attempts per key in fixed windows under one mutex. Each call first sweeps out windows
 * that have ended, at most once a minute unless 100000 keys are held. It then starts a fresh
 * window, refuses with the seconds left, or counts the attempt.
 */
#include "accounts/rate_limiter.h"

namespace tandril::server {

std::int64_t RateLimiter::attempt(const std::string &key, const RateLimit &limit)
{
    if (limit.attempts <= 0)
        return 0;
    const std::int64_t now = m_clock.now();
    std::lock_guard lock(m_mutex);
    sweep(now);
    Window &window = m_windows[key];
    if (window.endsAt <= now)
        window = Window{now + limit.windowSeconds, 0};
    if (window.count >= limit.attempts)
        return window.endsAt - now;
    ++window.count;
    return 0;
}

void RateLimiter::sweep(std::int64_t now)
{
    if (now < m_nextSweep && m_windows.size() < 100000)
        return;
    std::erase_if(m_windows, [now](const auto &entry) { return entry.second.endsAt <= now; });
    m_nextSweep = now + 60;
}

} // namespace tandril::server
