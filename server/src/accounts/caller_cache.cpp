/*
 * Keeps a thread-safe map from access token to Caller. Lookups take a shared lock and changes take
 * an exclusive one. forgetAll increments a generation counter, so a remember whose check began
 * earlier is dropped.
 */
#include "accounts/caller_cache.h"

#include <algorithm>

namespace tandril::server {

CallerCache::CallerCache(std::int64_t recheckSeconds, std::size_t capacity)
    : m_recheckSeconds(recheckSeconds), m_capacity(capacity)
{}

std::optional<Caller> CallerCache::find(const std::string &token, std::int64_t now) const
{
    std::shared_lock lock(m_mutex);
    const auto it = m_entries.find(token);
    // Stale entries are ignored rather than removed; they go only when the map is cleared.
    if (it == m_entries.end() || it->second.validUntil <= now)
        return std::nullopt;
    return it->second.caller;
}

std::uint64_t CallerCache::generation() const
{
    std::shared_lock lock(m_mutex);
    return m_generation;
}

void CallerCache::remember(const std::string &token, const Caller &caller, std::int64_t now, std::uint64_t generation)
{
    // A recheck of zero or less turns caching off.
    if (m_recheckSeconds <= 0)
        return;
    std::unique_lock lock(m_mutex);
    if (generation != m_generation)
        return;
    // Full: start over rather than track ages; the active clients come back within a request each.
    if (m_entries.size() >= m_capacity && !m_entries.contains(token))
        m_entries.clear();
    // With an expiry of 2000, now 1000 and a recheck of 1, the entry is valid until 1001.
    m_entries.insert_or_assign(token, Entry{caller, std::min(caller.expiresAt, now + m_recheckSeconds)});
}

void CallerCache::forgetAll()
{
    std::unique_lock lock(m_mutex);
    ++m_generation;
    m_entries.clear();
}

} // namespace tandril::server
