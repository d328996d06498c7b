#pragma once

#include "http/message.h"
#include "http/socket.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tandril::server {

class Metrics;

struct HttpsSettings
{
    std::string host = "127.0.0.1";
    unsigned short port = 8443; // 0: any free port
    std::string certificateFile;
    std::string privateKeyFile;
    std::size_t bodyLimit = 1 << 20;
    // Paths that start with one of these prefixes may carry bodies up to their own limit.
    std::vector<std::pair<std::string, std::size_t>> largerBodies;
    std::chrono::seconds readTimeout{30};
    std::chrono::seconds shutdownGrace{10};
    int threads = 2;
    // Websockets: the path that upgrades, how many messages may wait for a slow reader before it is dropped, the
    // largest message read, and how long a silent peer lives (pings go out at half of it).
    std::string socketPath = "/ws";
    std::size_t socketQueueLimit = 256;
    std::size_t socketMessageLimit = 1 << 20;
    std::chrono::seconds socketIdleTimeout{60};
};

// Called once per request, with its handling time, just before the answer is written.
using RequestObserver = std::function<void(const Request &, int status, double seconds)>;

// The HTTPS transport: accepts TLS connections, reads requests with a body limit and a read time-out, hands each
// to the handler on the connection's strand and writes the answer. Keeps connections alive between requests.
class HttpsServer
{
public:
    HttpsServer(HttpsSettings settings,
                std::function<Response(const Request &)> handler,
                Metrics &metrics,
                RequestObserver observer);
    ~HttpsServer(); // stops if still running

    // Handles websocket upgrades of settings.socketPath; without one they are answered like other requests.
    void setSocketOpener(SocketOpener opener);

    // Binds, starts the worker threads and returns the address accepted on ("127.0.0.1:43127").
    std::string start();

    // Stops accepting, closes idle connections, lets requests in progress finish within the grace period, then
    // closes the rest. Blocks until the worker threads have ended.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tandril::server
