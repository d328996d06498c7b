#pragma once

#include "http/socket.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tandril::server {

// The websockets open on this server instance, by user and device.
class PushHub
{
public:
    std::uint64_t attach(const std::string &userId, const std::string &deviceId, std::shared_ptr<SocketPeer> peer);
    void detach(std::uint64_t id);

    // Queues text on every socket of the users, except the sockets of one device of one user (the sender).
    void sendTo(const std::vector<std::string> &userIds,
                const std::string &exceptUserId,
                const std::string &exceptDeviceId,
                const std::string &text);

    std::size_t size() const;

private:
    struct Entry
    {
        std::string userId;
        std::string deviceId;
        std::shared_ptr<SocketPeer> peer;
    };

    mutable std::mutex m_mutex;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, Entry> m_entries;
    std::multimap<std::string, std::uint64_t> m_byUser;
};

} // namespace tandril::server
