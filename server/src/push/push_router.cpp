/*
 * Decides who sees each stored event and each device announcement, delivering either straight to
 * the hub or through a PostgreSQL notification channel. With a channel, published() notifies
 * inside the storing transaction and committed() does nothing. Without one, published() does
 * nothing and committed() delivers, so each event takes exactly one path. deliverNotice() parses
 * notices heard on the channel back into hub sends.
 */
#include "push/push_router.h"

#include "http/http_error.h"
#include "http/json_body.h"

#include <nlohmann/json.hpp>

namespace tandril::server {
namespace {

// Notices: "e <sequence_num>" for a stored event, "a <user> <device> <json>" for an announcement (ids never hold
// spaces: user ids are made here and device ids come checked from the socket's opening).
std::string announceNotice(const Caller &caller, const std::string &message)
{
    return "a " + caller.userId + " " + caller.deviceId + " " + message;
}

} // namespace

PushRouter::PushRouter(Database &db, EventService &events, PushHub &hub, std::string channel)
    : m_db(db), m_events(events), m_hub(hub), m_channel(std::move(channel))
{}

void PushRouter::published(Sql &sql, const StoredEvent &event)
{
    // A pg_notify sent in the storing transaction is delivered only when that transaction commits,
    // so listeners never hear of a rolled-back event.
    if (!m_channel.empty())
        notify(sql, "e " + std::to_string(event.sequenceNum));
}

void PushRouter::committed(const StoredEvent &event)
{
    if (m_channel.empty())
        deliverEvent(event);
}

void PushRouter::notify(Sql &sql, const std::string &notice)
{
    sql.run("SELECT pg_notify(?, ?)", {m_channel, notice});
}

void PushRouter::announce(const Caller &caller, const nlohmann::json &message)
{
    const auto text = [&](const char *member) {
        const auto it = message.find(member);
        if (it == message.end() || !it->is_string())
            throw HttpError(400, std::string("\"") + member + "\" must be a string.");
        return it->get<std::string>();
    };
    nlohmann::json relayed = {{"type", "announce"},
                              {"item_id", text("item_id")},
                              {"content_type", text("content_type")},
                              {"group_id", text("group_id")}};
    const auto size = message.find("payload_size_bytes");
    if (size == message.end() || !size->is_number_integer())
        throw HttpError(400, "\"payload_size_bytes\" must be an integer.");
    relayed["payload_size_bytes"] = *size;
    // item_id may be at most 128 bytes and content_type at most 32; longer values are refused
    // before anything is relayed.
    if (relayed["item_id"].get<std::string>().size() > 128 || relayed["content_type"].get<std::string>().size() > 32)
        throw HttpError(400, "The announcement is malformed.");
    // The relayed copy holds only type and the four checked members, so other input fields never
    // travel to the receivers.
    m_events.checkScope(caller.userId, relayed["group_id"].get<std::string>());
    const std::string notice = announceNotice(caller, toJsonText(relayed));
    // Without a channel the announcement is delivered here at once; with one it goes out as a
    // single notify outside any explicit transaction.
    if (m_channel.empty())
        deliverNotice(notice);
    else
        m_db.read([&](Sql &sql) { notify(sql, notice); });
}

void PushRouter::deliverNotice(const std::string &notice)
{
    if (notice.rfind("e ", 0) == 0) {
        // Example: "e 42" looks up event 42; an event that is no longer found is dropped without
        // delivery.
        if (const auto event = m_events.find(std::stoll(notice.substr(2))))
            deliverEvent(*event);
        return;
    }
    if (notice.rfind("a ", 0) == 0) {
        // Example: for "a u1 d1 {...}", userEnd is 4 and deviceEnd is 7, giving user "u1", device
        // "d1" and the message from index 8; only the first two spaces count, so spaces inside the
        // JSON do no harm.
        const auto userEnd = notice.find(' ', 2);
        const auto deviceEnd = userEnd == std::string::npos ? userEnd : notice.find(' ', userEnd + 1);
        if (deviceEnd == std::string::npos)
            return;
        StoredEvent scope; // an announcement reaches whoever a new item of its scope would reach
        scope.eventType = "ITEM_ADDED";
        scope.userId = notice.substr(2, userEnd - 2);
        scope.deviceId = notice.substr(userEnd + 1, deviceEnd - userEnd - 1);
        const std::string message = notice.substr(deviceEnd + 1);
        const auto parsed = nlohmann::json::parse(message, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("group_id") || !parsed["group_id"].is_string())
            return;
        scope.groupId = parsed["group_id"];
        m_hub.sendTo(m_events.audienceOf(scope), scope.userId, scope.deviceId, message);
    }
}

void PushRouter::deliverEvent(const StoredEvent &event)
{
    m_hub.sendTo(m_events.audienceOf(event), event.userId, event.deviceId, pushedEventMessage(event));
}

std::string pushedEventMessage(const StoredEvent &event)
{
    return "{\"type\":\"event\",\"event\":" + eventJson(event) + "}";
}

} // namespace tandril::server
