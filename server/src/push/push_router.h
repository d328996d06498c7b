#pragma once

#include "accounts/account_service.h"
#include "events/event_service.h"
#include "push/push_hub.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace tandril::server {

// Routes each stored event and each announcement to the sockets that may see it. On SQLite it delivers on this
// instance after the commit; on PostgreSQL it sends a notice inside the storing transaction and every instance,
// this one included, delivers when its listener hears it (see PostgresListener).
class PushRouter : public EventSink
{
public:
    // channel: the notification channel shared by the instances of one store; "" for this instance alone.
    PushRouter(Database &db, EventService &events, PushHub &hub, std::string channel);

    void published(Sql &sql, const StoredEvent &event) override;
    void committed(const StoredEvent &event) override;

    // {"type": "announce", "item_id", "content_type", "payload_size_bytes", "group_id"} from a device: checked
    // against the sender's rights, then relayed like a new item of that scope. Refusals are HttpError.
    void announce(const Caller &caller, const nlohmann::json &message);

    // A notice heard on the channel.
    void deliverNotice(const std::string &notice);

private:
    void notify(Sql &sql, const std::string &notice);
    void deliverEvent(const StoredEvent &event);

    Database &m_db;
    EventService &m_events;
    PushHub &m_hub;
    std::string m_channel;
};

// {"type": "event", "event": {...}} for a stored event.
std::string pushedEventMessage(const StoredEvent &event);

} // namespace tandril::server
