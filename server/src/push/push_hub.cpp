#include "push/push_hub.h"

namespace tandril::server {

std::uint64_t PushHub::attach(const std::string &userId, const std::string &deviceId, std::shared_ptr<SocketPeer> peer)
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    m_entries.emplace(id, Entry{userId, deviceId, std::move(peer)});
    m_byUser.emplace(userId, id);
    return id;
}

void PushHub::detach(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    const auto entry = m_entries.find(id);
    if (entry == m_entries.end())
        return;
    for (auto [it, end] = m_byUser.equal_range(entry->second.userId); it != end; ++it) {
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
                if (entry.userId == exceptUserId && entry.deviceId == exceptDeviceId)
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
