#pragma once

#include "accounts/caller.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace tandril::server {

// Access tokens that recently passed the whole check (signature, expiry, session still live), so that a client's
// next requests skip it. An entry answers until its token expires or for recheckSeconds after its session was seen,
// whichever comes first. Ending sessions on this server empties the cache, so a sign-out takes effect at once here;
// a session ended by another server on the same database takes effect within recheckSeconds.
class CallerCache
{
public:
    explicit CallerCache(std::int64_t recheckSeconds, std::size_t capacity = 8192);

    std::optional<Caller> find(const std::string &token, std::int64_t now) const;

    // Read before checking a token: remember() drops the result when sessions ended in between, since the check
    // may have seen a session that is gone by now.
    std::uint64_t generation() const;
    void remember(const std::string &token, const Caller &caller, std::int64_t now, std::uint64_t generation);

    // After sessions ended: every token is checked against the store again.
    void forgetAll();

private:
    struct Entry
    {
        Caller caller;
        std::int64_t validUntil = 0;
    };

    std::int64_t m_recheckSeconds;
    std::size_t m_capacity;
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::uint64_t m_generation = 0;
};

} // namespace tandril::server
