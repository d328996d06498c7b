/*
 * Keeps the open sockets in a map by id and in a multimap from user id to those ids, both guarded
 * by one mutex. Ids count up from 1. closeSignedOut and sendTo copy what they need under the lock
 * and then call into the sockets outside it, so a slow check or send does not hold up attach or
 * detach.
 */
#include "push/push_hub.h"

namespace tandril::server {

std::uint64_t PushHub::attach(const Caller &caller, std::shared_ptr<SocketPeer> peer)
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    m_entries.emplace(id, Entry{caller, std::move(peer)});
    m_byUser.emplace(caller.userId, id);
    return id;
}

std::size_t PushHub::closeSignedOut(const std::function<bool(const Caller &)> &stillSignedIn)
{
    // The copies keep each peer alive even if its session detaches while the checks run.
    std::vector<Entry> open;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[id, entry] : m_entries)
            open.push_back(entry);
    }
    std::size_t closed = 0;
    for (const Entry &entry : open) {
        if (!stillSignedIn(entry.caller)) {
            entry.peer->close(); // its session detaches it once the connection has ended
            ++closed;
        }
    }
    return closed;
}

void PushHub::detach(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    const auto entry = m_entries.find(id);
    if (entry == m_entries.end())
        return;
    // Only this id's pair is erased; the user's other sockets stay indexed.
    for (auto [it, end] = m_byUser.equal_range(entry->second.caller.userId); it != end; ++it) {
        if (it->second == id) {
            m_byUser.erase(it);
            break;
        }
    }
    m_entries.erase(entry);
}

void PushHub::sendTo(const std::vector<std::string> &userIds,
                     const std::string &exceptUserId,
                     const std::string &exceptDeviceId,
                     const std::string &text)
{
    std::vector<std::shared_ptr<SocketPeer>> peers;
    {
        std::lock_guard lock(m_mutex);
        for (const std::string &userId : userIds) {
            for (auto [it, end] = m_byUser.equal_range(userId); it != end; ++it) {
                const Entry &entry = m_entries.at(it->second);
                // Only the exact sender device is skipped, so the sender's other devices still
                // receive the text; a user listed twice in userIds receives it twice.
                if (entry.caller.userId == exceptUserId && entry.caller.deviceId == exceptDeviceId)
                    continue;
                peers.push_back(entry.peer);
            }
        }
    }
    // Queuing only posts to each socket's own strand, so a slow socket costs the others nothing.
    for (const auto &peer : peers)
        peer->send(text);
}

std::size_t PushHub::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace tandril::server
