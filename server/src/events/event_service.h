#pragma once

#include "accounts/account_service.h"
#include "accounts/clock.h"
#include "store/database.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tandril::server {

// One stored clipboard event as the feed and the websocket carry it.
struct StoredEvent
{
    std::int64_t sequenceNum = 0;
    std::string eventId;
    std::string eventType;
    std::string itemId;
    std::string groupId; // "" personal, else a team id
    std::string userId;  // the author, from the access token
    std::string deviceId;
    std::int64_t createdAt = 0; // when the server stored it
    std::string payload;        // JSON text
};

struct IngestResult
{
    StoredEvent event;
    bool stored = false; // false: the event id was stored before, by the same author
};

// Which events a user may see: ITEM_ADDED and ITEM_DELETED by scope (the author's personal scope, or a team the
// reader belongs to now), the other kinds by author only.
bool isScopedEventType(const std::string &eventType);

// Tells the rest of the server about each newly stored event. published runs inside the storing transaction (a
// cross-instance notice commits with the event); committed runs after the commit.
class EventSink
{
public:
    virtual ~EventSink() = default;
    virtual void published(Sql &sql, const StoredEvent &event) = 0;
    virtual void committed(const StoredEvent &event) = 0;
};

// Clipboard events: checked, idempotent ingest and the caller's feed. Refusals are thrown as HttpError.
class EventService
{
public:
    EventService(Database &db, const Clock &clock, std::size_t eventSizeLimit);

    void setSink(EventSink *sink) { m_sink = sink; }

    // A new clip ("event_type" ITEM_ADDED); the whole object becomes the payload.
    IngestResult ingestItem(const Caller &caller, const nlohmann::json &event);
    // A change to an existing item: {event_id, event_type, item_id, group_id, payload}.
    IngestResult ingestMeta(const Caller &caller, const nlohmann::json &event);

    // The events after fromSequence the user may see, in sequence order: at most limit, and only as many as fit
    // in byteBudget bytes of eventJson text joined by commas, but always the first one, however large.
    std::vector<StoredEvent>
    feed(const std::string &userId, std::int64_t fromSequence, int limit, std::size_t byteBudget) const;
    std::optional<StoredEvent> find(std::int64_t sequenceNum) const;

    // The users whose devices receive an event: its author, or every member of its team.
    std::vector<std::string> audienceOf(const StoredEvent &event) const;
    // 403 unless the user may write to the scope.
    void checkScope(const std::string &userId, const std::string &groupId) const;

    // Removes events stored before cutoff (Unix seconds); returns how many.
    std::int64_t removeStoredBefore(std::int64_t cutoff);

private:
    IngestResult store(const Caller &caller, StoredEvent event);

    Database &m_db;
    const Clock &m_clock;
    std::size_t m_sizeLimit;
    EventSink *m_sink = nullptr;
};

// The event as the feed and the websocket carry it: {sequence_num, event_id, ..., payload}.
std::string eventJson(const StoredEvent &event);

} // namespace tandril::server
