#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tandril::server::test {

// Websocket clients for tests, all driven by one background event loop. Each keeps what it receives with the
// arrival time.
class SocketClients
{
public:
    SocketClients();
    ~SocketClients();

    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void send(const std::string &text) = 0;
        // The next message received, or none when none arrives in time (or the connection ended).
        virtual std::optional<std::string> next(std::chrono::milliseconds timeout) = 0;
        // The arrival time of the message that next() returned last.
        virtual std::chrono::steady_clock::time_point lastArrival() const = 0;
        // Stops reading from the socket; what the server sends then piles up in its buffers.
        virtual void stopReading() = 0;
        virtual bool closed() const = 0;
    };

    // Connects to baseUrl ("https://127.0.0.1:PORT") at path; throws with the HTTP status when refused.
    std::shared_ptr<Client> connect(const std::string &baseUrl,
                                    const std::string &bearer,
                                    const std::string &deviceId,
                                    const std::string &path = "/ws");

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tandril::server::test
