#include "events/event_service.h"

#include "http/http_error.h"
#include "http/json_body.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace tandril::server {
namespace {

constexpr std::size_t kIdLength = 128;

const std::array<const char *, 4> kMetaTypes = {
    "ITEM_PINNED", "ITEM_FAVORITED", "ITEM_DELETED", "ITEM_DELETED_PERSONAL"};

std::string requiredText(const nlohmann::json &event, const char *member, bool allowEmpty)
{
    const auto it = event.find(member);
    if (it == event.end() || it->is_null())
        throw HttpError(400, std::string("\"") + member + "\" is required.");
    if (!it->is_string())
        throw HttpError(400, std::string("\"") + member + "\" must be a string.");
    std::string value = it->get<std::string>();
    if (value.empty() && !allowEmpty)
        throw HttpError(400, std::string("\"") + member + "\" must not be empty.");
    if (value.find('\0') != std::string::npos)
        throw HttpError(400, std::string("\"") + member + "\" must not contain NUL characters.");
    if (codePoints(value) > kIdLength)
        throw HttpError(400, std::string("\"") + member + "\" is too long.");
    return value;
}

void requireObject(const nlohmann::json &event)
{
    if (!event.is_object())
        throw HttpError(400, "The event must be a JSON object.");
}

// Rows are read in this column order everywhere.
constexpr const char *kColumns =
    "sequence_num, event_id, event_type, item_id, group_id, user_id, device_id, created_at, payload";

// A NULL payload (held back by a feed read, see below) reads as empty.
StoredEvent fromRow(const SqlRow &row)
{
    return {row.integer(0),
            row.text(1),
            row.text(2),
            row.text(3),
            row.text(4),
            row.text(5),
            row.text(6),
            row.integer(7),
            row.optionalText(8).value_or(std::string())};
}

// The columns of an event but its payload, in the order fromRow reads them.
constexpr const char *kHeadColumns =
    "sequence_num, event_id, event_type, item_id, group_id, user_id, device_id, created_at";

// Payloads up to this size are read with the rest of a feed page; larger ones only once the page is cut to its byte
// budget, so reading a page holds little more than the budget in memory.
constexpr std::int64_t kInlinePayloadBytes = 16 << 10;

// A feed candidate: the payload is empty while held back in the database.
struct FeedRow
{
    StoredEvent event;
    std::size_t payloadBytes = 0;
    bool payloadHeldBack = false;
};

// The payload's length in bytes (SQLite's length() of text counts characters).
std::string payloadBytesSql(const Database &db)
{
    return db.dialect() == "postgresql" ? "octet_length(payload)" : "length(CAST(payload AS BLOB))";
}

// Row: the head columns, then the payload or NULL when held back, then its length in bytes.
FeedRow feedRow(const SqlRow &row)
{
    FeedRow feed;
    feed.event = fromRow(row);
    feed.payloadHeldBack = row.isNull(8);
    feed.payloadBytes = static_cast<std::size_t>(row.integer(9));
    return feed;
}

// The length of eventJson(row.event) with its whole payload in place; the payload is spliced in as stored.
std::size_t jsonSize(FeedRow &row)
{
    std::string payload = std::move(row.event.payload);
    row.event.payload.clear();
    const std::size_t size = eventJson(row.event).size() + row.payloadBytes;
    row.event.payload = std::move(payload);
    return size;
}

// Keeps the leading rows whose JSON, comma-separated, fits in byteBudget; the first row stays whatever its size,
// so an event larger than the budget is still delivered, alone.
void cutToBudget(std::vector<FeedRow> &rows, std::size_t byteBudget)
{
    std::size_t used = 0;
    std::size_t kept = 0;
    for (; kept < rows.size(); ++kept) {
        const std::size_t size = jsonSize(rows[kept]) + (kept > 0 ? 1 : 0);
        if (kept > 0 && used + size > byteBudget)
            break;
        used += size;
    }
    rows.resize(kept);
}

// Fills in the held-back payloads; an event removed meanwhile (retention) leaves the page.
void readHeldBackPayloads(Sql &sql, std::vector<FeedRow> &rows)
{
    std::erase_if(rows, [&sql](FeedRow &row) {
        if (!row.payloadHeldBack)
            return false;
        const auto stored = sql.one("SELECT payload FROM events WHERE sequence_num = ?", {row.event.sequenceNum});
        if (!stored)
            return true;
        row.event.payload = stored->text(0);
        return false;
    });
}

std::optional<StoredEvent> byEventId(Sql &sql, const std::string &eventId)
{
    const auto row = sql.one(std::string("SELECT ") + kColumns + " FROM events WHERE event_id = ?", {eventId});
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

// A repeat is accepted only from the author of the stored event; another account's event id is not theirs to
// reuse, and answering success would tell them their event was kept when it was not.
IngestResult repeatOf(const Caller &caller, StoredEvent existing)
{
    if (existing.userId != caller.userId)
        throw HttpError(409, "This event_id is already in use.", "event_id_conflict");
    return {std::move(existing), false};
}

} // namespace

bool isScopedEventType(const std::string &eventType)
{
    return eventType == "ITEM_ADDED" || eventType == "ITEM_DELETED";
}

EventService::EventService(Database &db, const Clock &clock, std::size_t eventSizeLimit)
    : m_db(db), m_clock(clock), m_sizeLimit(eventSizeLimit)
{}

void EventService::checkScope(const std::string &userId, const std::string &groupId) const
{
    if (groupId.empty())
        return;
    bool member = false;
    m_db.read([&](Sql &sql) {
        member = sql.one("SELECT 1 FROM team_members WHERE team_id = ? AND user_id = ?", {groupId, userId}).has_value();
    });
    if (!member)
        throw HttpError(403, "You are not a member of this team.", "not_a_member");
}

IngestResult EventService::ingestItem(const Caller &caller, const nlohmann::json &event)
{
    requireObject(event);
    StoredEvent stored;
    stored.eventId = requiredText(event, "event_id", false);
    stored.eventType = requiredText(event, "event_type", false);
    if (stored.eventType != "ITEM_ADDED")
        throw HttpError(400, "\"event_type\" must be ITEM_ADDED here.");
    stored.itemId = requiredText(event, "item_id", false);
    stored.groupId = requiredText(event, "group_id", true);
    stored.payload = toJsonText(event);
    return store(caller, std::move(stored));
}

IngestResult EventService::ingestMeta(const Caller &caller, const nlohmann::json &event)
{
    requireObject(event);
    StoredEvent stored;
    stored.eventId = requiredText(event, "event_id", false);
    stored.eventType = requiredText(event, "event_type", false);
    bool known = false;
    for (const char *type : kMetaTypes)
        known = known || stored.eventType == type;
    if (!known)
        throw HttpError(400, "\"event_type\" is not a known change.");
    stored.itemId = requiredText(event, "item_id", false);
    stored.groupId = requiredText(event, "group_id", true);
    const auto payload = event.find("payload");
    if (payload == event.end() || payload->is_null())
        stored.payload = "{}";
    else if (payload->is_object())
        stored.payload = toJsonText(*payload);
    else
        throw HttpError(400, "\"payload\" must be an object.");
    return store(caller, std::move(stored));
}

IngestResult EventService::store(const Caller &caller, StoredEvent event)
{
    if (event.payload.size() > m_sizeLimit)
        throw HttpError(413, "The event is too large.");
    // Items and team-wide deletions reach a team; the author-only changes may name a team the author has left
    // (ITEM_DELETED_PERSONAL exists for exactly that) and reach nobody else.
    if (isScopedEventType(event.eventType))
        checkScope(caller.userId, event.groupId);
    event.userId = caller.userId;
    event.deviceId = caller.deviceId;

    std::optional<IngestResult> result;
    try {
        m_db.transaction([&](Sql &sql) {
            if (auto existing = byEventId(sql, event.eventId)) {
                result = repeatOf(caller, std::move(*existing));
                return;
            }
            event.sequenceNum =
                sql.one("UPDATE event_counter SET value = value + 1 WHERE id = 1 RETURNING value")->integer(0);
            event.createdAt = m_clock.now();
            sql.run("INSERT INTO events (sequence_num, event_id, event_type, item_id, group_id, user_id, device_id, "
                    "created_at, payload) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {event.sequenceNum,
                     event.eventId,
                     event.eventType,
                     event.itemId,
                     event.groupId,
                     event.userId,
                     event.deviceId,
                     event.createdAt,
                     event.payload});
            if (m_sink)
                m_sink->published(sql, event);
            result = IngestResult{event, true};
        });
    } catch (const ConstraintViolation &) {
        // The same event id was stored by a concurrent request between the check and the insert.
        std::optional<StoredEvent> existing;
        m_db.read([&](Sql &sql) { existing = byEventId(sql, event.eventId); });
        if (!existing)
            throw;
        return repeatOf(caller, std::move(*existing));
    }
    if (result->stored && m_sink)
        m_sink->committed(result->event);
    return std::move(*result);
}

std::vector<StoredEvent>
EventService::feed(const std::string &userId, std::int64_t fromSequence, int limit, std::size_t byteBudget) const
{
    // One ordered, limited index range per source (the user's own events, then each of the user's teams) and a
    // merge: the first `limit` of the union are among the first `limit` of each source. All reads stop at the
    // counter's value read first, so an event committed meanwhile cannot land behind one already returned.
    // Large payloads stay in the database until the page is cut to its byte budget.
    const std::int64_t count = limit;
    const std::string bytes = payloadBytesSql(m_db);
    const std::string columns = std::string(kHeadColumns) + ", CASE WHEN " + bytes +
                                " <= " + std::to_string(kInlinePayloadBytes) + " THEN payload END, " + bytes;
    std::vector<FeedRow> rows;
    m_db.read([&](Sql &sql) {
        const std::int64_t newest = sql.one("SELECT value FROM event_counter WHERE id = 1")->integer(0);
        auto collect = [&](const SqlResult &result) {
            for (const SqlRow &row : result.rows)
                rows.push_back(feedRow(row));
        };
        collect(sql.run("SELECT " + columns +
                            " FROM events WHERE user_id = ? AND sequence_num > ? AND sequence_num <= ? AND "
                            "(group_id = '' OR event_type NOT IN ('ITEM_ADDED', 'ITEM_DELETED')) "
                            "ORDER BY sequence_num LIMIT ?",
                        {userId, fromSequence, newest, count}));
        for (const SqlRow &team : sql.run("SELECT team_id FROM team_members WHERE user_id = ?", {userId}).rows)
            collect(sql.run("SELECT " + columns +
                                " FROM events WHERE group_id = ? AND sequence_num > ? AND sequence_num <= ? AND "
                                "event_type IN ('ITEM_ADDED', 'ITEM_DELETED') ORDER BY sequence_num LIMIT ?",
                            {team.text(0), fromSequence, newest, count}));
        std::sort(rows.begin(), rows.end(), [](const FeedRow &a, const FeedRow &b) {
            return a.event.sequenceNum < b.event.sequenceNum;
        });
        if (rows.size() > static_cast<std::size_t>(limit))
            rows.resize(static_cast<std::size_t>(limit));
        cutToBudget(rows, byteBudget);
        readHeldBackPayloads(sql, rows);
    });
    std::vector<StoredEvent> events;
    events.reserve(rows.size());
    for (FeedRow &row : rows)
        events.push_back(std::move(row.event));
    return events;
}

std::optional<StoredEvent> EventService::find(std::int64_t sequenceNum) const
{
    std::optional<StoredEvent> event;
    m_db.read([&](Sql &sql) {
        if (const auto row =
                sql.one(std::string("SELECT ") + kColumns + " FROM events WHERE sequence_num = ?", {sequenceNum}))
            event = fromRow(*row);
    });
    return event;
}

std::vector<std::string> EventService::audienceOf(const StoredEvent &event) const
{
    if (event.groupId.empty() || !isScopedEventType(event.eventType))
        return {event.userId};
    std::vector<std::string> users;
    m_db.read([&](Sql &sql) {
        for (const SqlRow &row : sql.run("SELECT user_id FROM team_members WHERE team_id = ?", {event.groupId}).rows)
            users.push_back(row.text(0));
    });
    return users;
}

std::int64_t EventService::removeStoredBefore(std::int64_t cutoff)
{
    std::int64_t removed = 0;
    m_db.transaction(
        [&](Sql &sql) { removed = sql.run("DELETE FROM events WHERE created_at < ?", {cutoff}).affected; });
    return removed;
}

std::string eventJson(const StoredEvent &event)
{
    // The payload is JSON this server wrote itself; it is spliced in rather than parsed again.
    nlohmann::json head = {{"sequence_num", event.sequenceNum},
                           {"event_id", event.eventId},
                           {"event_type", event.eventType},
                           {"item_id", event.itemId},
                           {"group_id", event.groupId},
                           {"user_id", event.userId},
                           {"device_id", event.deviceId},
                           {"created_at", isoUtc(event.createdAt).insert(19, ".000")}};
    std::string text = toJsonText(head);
    text.pop_back(); // the closing brace
    text += ",\"payload\":";
    text += event.payload;
    text += '}';
    return text;
}

} // namespace tandril::server
