/*
 * Serves one device's websocket. The opener authenticates the upgrade request and settles the
 * device id. The session attaches its peer to the hub on construction and detaches it in closed(),
 * and received() turns each text frame into a reply. Pings are answered before any sign-in check,
 * events and metadata go to the event service and are acknowledged, and announcements go to the
 * router. Refusals come back as error frames on the still open socket, except for a signed-out
 * caller, who gets 401 and is closed.
 */
#include "push/device_socket.h"

#include "http/http_error.h"
#include "http/json_body.h"
#include "http/router.h"

#include <nlohmann/json.hpp>

namespace tandril::server {
namespace {

nlohmann::json errorMessage(const nlohmann::json &eventId, int status, const std::string &message)
{
    return {{"type", "error"}, {"event_id", eventId}, {"status", status}, {"message", message}};
}

} // namespace

// Attaching in the initializer list relies on declaration order: m_caller and m_peer are declared
// before m_hubId, so attach sees the moved-in values.
DeviceSocket::DeviceSocket(Caller caller,
                           std::shared_ptr<SocketPeer> peer,
                           AccountService &accounts,
                           PushHub &hub,
                           EventService &events,
                           PushRouter &router)
    : m_caller(std::move(caller)), m_peer(std::move(peer)), m_accounts(accounts), m_hub(hub), m_events(events),
      m_router(router), m_hubId(m_hub.attach(m_caller, m_peer))
{}

void DeviceSocket::received(const std::string &text)
{
    // Parsing without exceptions turns malformed text into a discarded value, which fails
    // is_object below and is refused with 400.
    const auto message = nlohmann::json::parse(text, nullptr, false);
    // Stays null until the event carries an event_id, so refusals before that point report
    // "event_id": null.
    nlohmann::json eventId = nullptr;
    try {
        if (!message.is_object() || !message.contains("type") || !message["type"].is_string())
            throw HttpError(400, "A message is a JSON object with a \"type\".");
        const std::string type = message["type"];
        if (type == "ping") {
            m_peer->send(R"({"type":"pong"})");
            return;
        }
        if (type == "pong")
            return;
        // Checked on every frame but ping and pong, so an expired token or ended session is caught
        // at the next event or announcement.
        if (!m_accounts.stillSignedIn(m_caller)) {
            m_peer->send(toJsonText(errorMessage(eventId, 401, "This session has ended. Please sign in again.")));
            m_peer->close();
            return;
        }
        if (type == "announce") {
            m_router.announce(m_caller, message);
            return;
        }
        if (type != "event" && type != "meta")
            throw HttpError(400, "Unknown message type.");
        const auto event = message.find("event");
        if (event == message.end())
            throw HttpError(400, "\"event\" is required.");
        // Taken before ingesting so that a refused event's error frame still names it.
        if (event->is_object() && event->contains("event_id"))
            eventId = (*event)["event_id"];
        const IngestResult result =
            type == "event" ? m_events.ingestItem(m_caller, *event) : m_events.ingestMeta(m_caller, *event);
        m_peer->send(toJsonText(
            {{"type", "ack"}, {"event_id", result.event.eventId}, {"sequence_num", result.event.sequenceNum}}));
    } catch (const HttpError &error) {
        // HttpError refusals keep their own status; any other std::exception becomes a 500 with a
        // generic message.
        m_peer->send(toJsonText(errorMessage(eventId, error.status(), error.message())));
    } catch (const std::exception &) {
        m_peer->send(toJsonText(errorMessage(eventId, 500, "Internal server error.")));
    }
}

void DeviceSocket::closed()
{
    m_hub.detach(m_hubId);
}

SocketOpener deviceSocketOpener(AccountService &accounts, PushHub &hub, EventService &events, PushRouter &router)
{
    return [&accounts, &hub, &events, &router](const Request &request,
                                               std::shared_ptr<SocketPeer> peer,
                                               Response &refusal) -> std::unique_ptr<SocketSession> {
        try {
            Caller caller = accounts.authenticate(request.authorization);
            const std::string *header = request.header("x-device-id");
            const std::string named = header ? *header : std::string();
            // Example: token device "A" with header "B" is refused with 403; token device "" with
            // header "B" takes "B"; an absent header leaves the token's id.
            if (!caller.deviceId.empty() && !named.empty() && named != caller.deviceId)
                throw HttpError(403, "X-Device-Id names another device than the access token.");
            if (caller.deviceId.empty())
                caller.deviceId = named;
            // Router notices split user and device ids on spaces, which is why a space is refused
            // here along with empty ids and ids over 128 bytes.
            if (caller.deviceId.empty() || caller.deviceId.size() > 128 ||
                caller.deviceId.find(' ') != std::string::npos)
                throw HttpError(400, "X-Device-Id is required.");
            return std::make_unique<DeviceSocket>(std::move(caller), std::move(peer), accounts, hub, events, router);
        } catch (const HttpError &error) {
            // Returning null refuses the upgrade with the filled-in response; only HttpError is
            // caught here.
            refusal = refusalOf(error);
            return nullptr;
        }
    };
}

} // namespace tandril::server
