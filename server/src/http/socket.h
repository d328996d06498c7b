#pragma once

#include "http/message.h"

#include <functional>
#include <memory>
#include <string>

namespace tandril::server {

// One open websocket as the server's logic sees it. send and close may be called from any thread; text is
// queued and written one message at a time. A peer whose queue overflows is closed.
class SocketPeer
{
public:
    virtual ~SocketPeer() = default;
    virtual void send(std::string text) = 0;
    virtual void close() = 0;
};

// What the logic does with one websocket: every text message read, then the end, on the connection's strand.
class SocketSession
{
public:
    virtual ~SocketSession() = default;
    virtual void received(const std::string &text) = 0;
    virtual void closed() = 0;
};

// Decides on an upgrade request: a session to run, or none with the refusal to answer.
using SocketOpener =
    std::function<std::unique_ptr<SocketSession>(const Request &, std::shared_ptr<SocketPeer>, Response &refusal)>;

} // namespace tandril::server
