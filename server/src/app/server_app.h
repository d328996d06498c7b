#pragma once

#include "accounts/clock.h"
#include "config/config.h"

#include <functional>
#include <memory>
#include <string>

namespace tandril::server {

using LogSink = std::function<void(const std::string &line)>;

// The whole server assembled from a prepared configuration: store, services, routes and the HTTPS transport.
class ServerApp
{
public:
    // config must be complete (see prepareDataDir). clock and log must outlive the server.
    ServerApp(const Config &config, const Clock &clock, LogSink log);
    ~ServerApp();

    // Starts accepting; returns the address accepted on.
    std::string start();
    // Graceful stop (see HttpsServer::stop).
    void stop();

    // Removes events and objects older than the retention; runs every cleanup_interval on its own.
    void removeExpired();
    // Closes the websockets whose token expired or whose session ended (sign-out, revoked, password changed,
    // account deleted); runs every 15 seconds on its own. Returns how many it closed.
    std::size_t closeSignedOutSockets();
    // Websockets open on this instance.
    std::size_t openSockets() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tandril::server
