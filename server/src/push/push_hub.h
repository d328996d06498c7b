#pragma once

#include "accounts/account_service.h"
#include "http/socket.h"

#include <cstdint>
#include <functional>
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
    // The socket of a signed-in caller; its user and device decide what it receives.
    std::uint64_t attach(const Caller &caller, std::shared_ptr<SocketPeer> peer);
    void detach(std::uint64_t id);

    // Closes the sockets whose callers are no longer signed in (token expired, session ended); returns how many.
    // The check runs outside the hub's lock, so it may read the database.
    std::size_t closeSignedOut(const std::function<bool(const Caller &)> &stillSignedIn);

    // Queues text on every socket of the users, except the sockets of one device of one user (the sender).
    void sendTo(const std::vector<std::string> &userIds,
                const std::string &exceptUserId,
                const std::string &exceptDeviceId,
                const std::string &text);

    std::size_t size() const;

private:
    struct Entry
    {
        Caller caller;
        std::shared_ptr<SocketPeer> peer;
    };

    mutable std::mutex m_mutex;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, Entry> m_entries;
    std::multimap<std::string, std::uint64_t> m_byUser;
};

} // namespace tandril::server
