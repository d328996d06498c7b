#pragma once

#include "accounts/account_service.h"
#include "events/event_service.h"
#include "http/socket.h"
#include "push/push_hub.h"
#include "push/push_router.h"

namespace tandril::server {

// The websocket of one signed-in device. It receives pushes through the hub and may send, as text frames:
//   {"type": "event", "event": {...}}  a new item, stored like POST /api/v1/clipboard/events
//   {"type": "meta", "event": {...}}   a change, stored like POST /api/v1/clipboard/events/meta
//   {"type": "announce", ...}          an upload in progress, relayed to the scope's other devices
//   {"type": "ping"}                   answered {"type": "pong"}
// A stored event is acknowledged {"type": "ack", "event_id", "sequence_num"} after its commit; a refused message
// {"type": "error", "event_id" (or null), "status", "message"}. A socket whose token expired or whose session
// ended answers its next event or announcement with status 401 and closes; the server also closes such sockets
// on its own (ServerApp::closeSignedOutSockets).
class DeviceSocket : public SocketSession
{
public:
    DeviceSocket(Caller caller,
                 std::shared_ptr<SocketPeer> peer,
                 AccountService &accounts,
                 PushHub &hub,
                 EventService &events,
                 PushRouter &router);

    void received(const std::string &text) override;
    void closed() override;

private:
    Caller m_caller;
    std::shared_ptr<SocketPeer> m_peer;
    AccountService &m_accounts;
    PushHub &m_hub;
    EventService &m_events;
    PushRouter &m_router;
    std::uint64_t m_hubId;
};

// The opener for "/ws": the access token names the user; the device is the token's "did", else the X-Device-Id
// header. A header naming another device than the token is refused.
SocketOpener deviceSocketOpener(AccountService &accounts, PushHub &hub, EventService &events, PushRouter &router);

} // namespace tandril::server
