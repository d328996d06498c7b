// Clipboard events over REST: ingest checks and idempotency, who sees what in the feed, and paging. Every test
// runs against both stores; alice owns "Crew", bob is a member, carol is outside.
#include "support/world.h"

#include <gtest/gtest.h>

#include <set>

namespace tandril::server::test {
namespace {

// A full ITEM_ADDED body. item_id is derived from the event id, and an empty groupId makes the
// event personal. The feed test expects this whole object back as the stored payload.
nlohmann::json itemEvent(const std::string &eventId, const std::string &groupId)
{
    return {{"event_id", eventId},
            {"event_type", "ITEM_ADDED"},
            {"item_id", "item-" + eventId},
            {"group_id", groupId},
            {"origin_device_id", "dev"},
            {"content_type", "TEXT"},
            {"content_hash", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
            {"payload_size_bytes", 5},
            {"created_at", "2026-01-02T03:04:05.678Z"},
            {"preview_text", "hello"},
            {"content", nullptr},
            {"file_name", nullptr},
            {"source_app", nullptr}};
}

// A meta event with a fixed item_id and an empty payload object. type picks the meta kind.
nlohmann::json metaEvent(const std::string &eventId, const std::string &type, const std::string &groupId)
{
    return {{"event_id", eventId},
            {"event_type", type},
            {"item_id", "item-x"},
            {"group_id", groupId},
            {"payload", nlohmann::json::object()}};
}

// Item events and meta events are posted to separate paths, and each path refuses the other's
// event types.
HttpAnswer postItem(World &w, const std::string &who, const nlohmann::json &event)
{
    return w.client.post("/api/v1/clipboard/events", event, w.tokenOf(who));
}

HttpAnswer postMeta(World &w, const std::string &who, const nlohmann::json &event)
{
    return w.client.post("/api/v1/clipboard/events/meta", event, w.tokenOf(who));
}

// Checks for 200 and returns the events array. The default query reads from the start with a page
// of 200.
nlohmann::json feedOf(World &w, const std::string &who, const std::string &query = "from_sequence=0&limit=200")
{
    const auto answer = w.client.get("/api/v1/sync/events?" + query, w.tokenOf(who));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json().at("events");
}

// A set, so comparisons ignore order and would hide a duplicate. The paging tests keep vectors for
// that reason.
std::set<std::string> idsIn(const nlohmann::json &events)
{
    std::set<std::string> ids;
    for (const auto &event : events)
        ids.insert(event.at("event_id").get<std::string>());
    return ids;
}

class EventApi : public StoreTest
{};

// before runs after the eight events are posted and before the reader's feed is read.
struct VisibilityCase
{
    const char *name;
    const char *reader;
    std::function<void(World &)> before;
    std::set<std::string> expected;
};

TEST_P(EventApi, EachReaderSeesOnlyWhatConcernsThem)
{
    // Team events reach the owner and members, personal ones only their author, and
    // ITEM_DELETED_PERSONAL only its author even with a team group id. Leaving or deleting the
    // team takes team events out of the feed.
    const VisibilityCase cases[] = {
        {"owner", "alice", {}, {"a-personal", "a-team", "b-team", "a-pin", "a-team-delete", "a-forget-team"}},
        {"member", "bob", {}, {"a-team", "b-personal", "b-team", "a-team-delete"}},
        {"outsider", "carol", {}, {"c-personal"}},
        {"member_after_leaving",
         "bob",
         [](World &w) { w.client.send("DELETE", w.expand("/api/v1/teams/{team}/leave"), "", w.bob.accessToken); },
         {"b-personal"}},
        {"owner_after_deleting_the_team",
         "alice",
         [](World &w) { w.client.send("DELETE", w.expand("/api/v1/teams/{team}"), "", w.alice.accessToken); },
         {"a-personal", "a-pin", "a-forget-team"}},
    };
    for (const VisibilityCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh World per case, so one case's leave or delete cannot affect the next.
        World w(GetParam());
        ASSERT_EQ(postItem(w, "alice", itemEvent("a-personal", "")).status, 201);
        ASSERT_EQ(postItem(w, "alice", itemEvent("a-team", w.teamId)).status, 201);
        ASSERT_EQ(postItem(w, "bob", itemEvent("b-personal", "")).status, 201);
        ASSERT_EQ(postItem(w, "bob", itemEvent("b-team", w.teamId)).status, 201);
        ASSERT_EQ(postItem(w, "carol", itemEvent("c-personal", "")).status, 201);
        ASSERT_EQ(postMeta(w, "alice", metaEvent("a-pin", "ITEM_PINNED", "")).status, 201);
        ASSERT_EQ(postMeta(w, "alice", metaEvent("a-team-delete", "ITEM_DELETED", w.teamId)).status, 201);
        ASSERT_EQ(postMeta(w, "alice", metaEvent("a-forget-team", "ITEM_DELETED_PERSONAL", w.teamId)).status, 201);
        if (c.before)
            c.before(w);
        EXPECT_EQ(idsIn(feedOf(w, c.reader)), c.expected);
    }
}

TEST_P(EventApi, FeedCarriesTheStoredEventWithItsAuthor)
{
    World w(GetParam());
    auto client = w.server.client();
    // A newly registered account, so the feed holds only the two events posted below.
    const Account dave = registerAccount(client, "dave@example.com", "dave-laptop");
    const auto posted = client.post("/api/v1/clipboard/events", itemEvent("e-1", ""), dave.accessToken);
    ASSERT_EQ(posted.status, 201);
    EXPECT_EQ(posted.json().at("event_id"), "e-1");
    const auto meta = client.post("/api/v1/clipboard/events/meta",
                                  {{"event_id", "e-2"},
                                   {"event_type", "ITEM_FAVORITED"},
                                   {"item_id", "item-e-1"},
                                   {"group_id", ""},
                                   {"payload", {{"favorite", true}}}},
                                  dave.accessToken);
    ASSERT_EQ(meta.status, 201);

    const auto events = client.get("/api/v1/sync/events?from_sequence=0&limit=200", dave.accessToken).json()["events"];
    ASSERT_EQ(events.size(), 2u);
    // The sequence number returned by the post is the one the feed shows, and a later event gets a
    // larger one.
    EXPECT_EQ(events[0].at("sequence_num"), posted.json().at("sequence_num"));
    EXPECT_LT(events[0].at("sequence_num").get<std::int64_t>(), events[1].at("sequence_num").get<std::int64_t>());
    EXPECT_EQ(events[0].at("user_id"), dave.userId);
    EXPECT_EQ(events[0].at("device_id"), "dave-laptop");
    EXPECT_EQ(events[0].at("item_id"), "item-e-1");
    // The stored payload is the whole posted object, including the null members.
    EXPECT_EQ(events[0].at("payload"), itemEvent("e-1", ""));
    // This differs from the created_at inside the payload, so the feed's created_at is set by the
    // server, not copied from the event.
    EXPECT_EQ(events[0].at("created_at"), "2027-01-15T08:00:00.000Z");
    EXPECT_EQ(events[1].at("event_type"), "ITEM_FAVORITED");
    EXPECT_EQ(events[1].at("payload"), nlohmann::json({{"favorite", true}}));
}

struct IngestCase
{
    const char *name;
    const char *caller;
    const char *path; // "events" or "meta"
    std::function<nlohmann::json(World &)> body;
    long status;
};

TEST_P(EventApi, IngestChecksRightsShapeAndSize)
{
    // Returns a builder rather than an event because w.teamId is known only once each case's World
    // exists. change edits the default event.
    auto item = [](std::function<void(nlohmann::json &)> change) {
        return [change](World &w) {
            auto event = itemEvent("e-1", w.teamId);
            change(event);
            return event;
        };
    };
    auto meta = [](std::function<void(nlohmann::json &)> change) {
        return [change](World &w) {
            auto event = metaEvent("m-1", "ITEM_DELETED", w.teamId);
            change(event);
            return event;
        };
    };
    // Several results are not what one might guess: an unknown team is 403 like a team one is
    // outside, a personal forget by a non-member is accepted, and a null payload is accepted while
    // a string one is refused.
    const IngestCase cases[] = {
        {"member_to_team", "bob", "events", item([](auto &) {}), 201},
        {"outsider_to_team", "carol", "events", item([](auto &) {}), 403},
        {"outsider_to_unknown_team", "carol", "events", item([](auto &e) { e["group_id"] = "no-such-team"; }), 403},
        {"no_token", "", "events", item([](auto &) {}), 401},
        {"missing_event_id", "bob", "events", item([](auto &e) { e.erase("event_id"); }), 400},
        {"empty_event_id", "bob", "events", item([](auto &e) { e["event_id"] = ""; }), 400},
        {"numeric_item_id", "bob", "events", item([](auto &e) { e["item_id"] = 7; }), 400},
        {"meta_type_on_items_path", "bob", "events", item([](auto &e) { e["event_type"] = "ITEM_PINNED"; }), 400},
        {"not_an_object", "bob", "events", [](World &) { return nlohmann::json::array({1}); }, 400},
        {"over_the_size_limit",
         "bob",
         "events",
         item([](auto &e) { e["preview_text"] = std::string(4 << 20, 'x'); }),
         413},
        {"meta_delete_in_team", "bob", "meta", meta([](auto &) {}), 201},
        {"meta_delete_by_outsider", "carol", "meta", meta([](auto &) {}), 403},
        {"meta_personal_forget_of_left_team",
         "carol",
         "meta",
         meta([](auto &e) { e["event_type"] = "ITEM_DELETED_PERSONAL"; }),
         201},
        {"meta_unknown_type", "bob", "meta", meta([](auto &e) { e["event_type"] = "ITEM_RENAMED"; }), 400},
        {"meta_payload_not_object", "bob", "meta", meta([](auto &e) { e["payload"] = "pinned"; }), 400},
        {"meta_payload_null", "bob", "meta", meta([](auto &e) { e["payload"] = nullptr; }), 201},
        {"meta_item_type_on_meta_path", "bob", "meta", meta([](auto &e) { e["event_type"] = "ITEM_ADDED"; }), 400},
    };
    for (const IngestCase &c : cases) {
        SCOPED_TRACE(c.name);
        World w(GetParam());
        const std::string path =
            std::string("/api/v1/clipboard/events") + (c.path == std::string("meta") ? "/meta" : "");
        const nlohmann::json body = c.body(w);
        const auto answer = w.client.post(path, body, w.tokenOf(c.caller));
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // alice as owner sees every team event and carol sees her own personal ones. No case is
        // visible to both, so the sum is exactly 1 for each accepted event and 0 for each refusal.
        const std::size_t stored = c.status == 201 ? 1 : 0;
        EXPECT_EQ(feedOf(w, "alice").size() + feedOf(w, "carol").size(), stored);
    }
}

// A repeat by the author returns 200 with the original sequence number, on either path. The same
// event id from another user is 409, and neither repeat adds an event.
TEST_P(EventApi, RepeatedEventIsStoredOnceAndOnlyItsAuthorMayRepeatIt)
{
    World w(GetParam());
    const auto first = postItem(w, "alice", itemEvent("e-1", ""));
    ASSERT_EQ(first.status, 201);
    const auto again = postItem(w, "alice", itemEvent("e-1", ""));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.json().at("sequence_num"), first.json().at("sequence_num"));
    EXPECT_EQ(postMeta(w, "alice", metaEvent("e-1", "ITEM_PINNED", "")).status, 200);
    EXPECT_EQ(postItem(w, "carol", itemEvent("e-1", "")).status, 409);
    EXPECT_EQ(feedOf(w, "alice").size(), 1u);
    EXPECT_EQ(feedOf(w, "carol").size(), 0u);
}

// 450 events read in pages of 200 come as 200, 200 and 50, and the short last page ends the loop.
TEST_P(EventApi, PagesOf200DeliverEveryEventOnceInOrder)
{
    World w(GetParam());
    for (int i = 0; i < 450; ++i)
        ASSERT_EQ(postItem(w, "alice", itemEvent("e-" + std::to_string(i), "")).status, 201);

    std::vector<std::string> seen;
    std::int64_t from = 0;
    for (int page = 0; page < 10; ++page) {
        const auto events = feedOf(w, "alice", "from_sequence=" + std::to_string(from) + "&limit=200");
        for (const auto &event : events) {
            // Sequence numbers must rise across page boundaries, and from ends at the last one
            // seen.
            EXPECT_GT(event.at("sequence_num").get<std::int64_t>(), from);
            from = event.at("sequence_num");
            seen.push_back(event.at("event_id"));
        }
        if (events.size() < 200)
            break;
    }
    ASSERT_EQ(seen.size(), 450u);
    for (int i = 0; i < 450; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], "e-" + std::to_string(i));

    // A negative start reads from the beginning, a limit over 200 is capped at 200, and an empty
    // query uses from 0 and limit 200.
    EXPECT_EQ(feedOf(w, "alice", "from_sequence=-5&limit=200").size(), 200u);
    EXPECT_EQ(feedOf(w, "alice", "from_sequence=" + std::to_string(from) + "&limit=200").size(), 0u);
    EXPECT_EQ(feedOf(w, "alice", "from_sequence=999999999&limit=200").size(), 0u);
    EXPECT_EQ(feedOf(w, "alice", "from_sequence=0&limit=5000").size(), 200u);
    EXPECT_EQ(feedOf(w, "alice", "from_sequence=0&limit=3").size(), 3u);
    EXPECT_EQ(feedOf(w, "alice", "").size(), 200u);
    // Non-integer or non-positive values are refused with 400, and a request without a token gets
    // 401.
    for (const char *bad : {"from_sequence=abc", "from_sequence=1.5", "limit=0", "limit=-1", "limit=x"})
        EXPECT_EQ(w.client.get(std::string("/api/v1/sync/events?") + bad, w.alice.accessToken).status, 400) << bad;
    EXPECT_EQ(w.client.get("/api/v1/sync/events?from_sequence=0").status, 401);
}

// A page closes before the next event would take its JSON past pageBytes. a and b make about 6
// MiB, and adding c's 3 MiB would pass 8, so c starts a page. huge alone is over budget but comes
// as its page's first event, and small follows on its own.
TEST_P(EventApi, PagesOfLargeEventsAreCutByBytesWithNothingLostOrRepeated)
{
    // A page stops before its events pass 8 MiB of JSON and always carries its first event, however large.
    constexpr std::size_t mib = 1 << 20;
    constexpr std::size_t pageBytes = 8 * mib;
    // Both limits are raised to 12 MiB so the 9 MiB event is accepted at all.
    World w(GetParam(), [](Config &config) {
        config.eventSizeLimit = 12 << 20;
        config.bodyLimit = 12 << 20;
    });
    struct Posted
    {
        const char *id;
        const char *author;
        bool team;
        std::string preview;
    };
    std::string euros; // 1 Mi characters, 3 MiB of UTF-8: the budget counts bytes
    for (std::size_t i = 0; i < mib; ++i)
        euros += "\xe2\x82\xac"; // U+20AC
    const Posted posted[] = {
        {"a", "alice", false, euros},
        {"b", "alice", false, euros},
        {"c", "bob", true, std::string(3 * mib, 'c')}, // from the team's source
        {"huge", "alice", false, std::string(9 * mib, 'h')},
        {"small", "alice", false, "hello"},
    };
    for (const Posted &p : posted) {
        auto event = itemEvent(p.id, p.team ? w.teamId : "");
        event["preview_text"] = p.preview;
        const auto answer = postItem(w, p.author, event);
        ASSERT_EQ(answer.status, 201) << p.id << answer.body;
    }

    std::vector<std::vector<std::string>> pages;
    std::int64_t from = 0;
    for (int page = 0; page < 10; ++page) {
        const auto answer = w.client.get("/api/v1/sync/events?from_sequence=" + std::to_string(from) + "&limit=200",
                                         w.alice.accessToken);
        ASSERT_EQ(answer.status, 200);
        const auto events = answer.json().at("events");
        if (events.empty())
            break;
        // The budget is checked only on pages of more than one event, since a lone event may
        // exceed it.
        if (events.size() > 1) {
            EXPECT_LE(answer.body.size(), pageBytes + std::string("{\"events\":[]}").size());
        }
        pages.emplace_back();
        for (const auto &event : events) {
            EXPECT_GT(event.at("sequence_num").get<std::int64_t>(), from);
            from = event.at("sequence_num");
            const std::string id = event.at("event_id");
            pages.back().push_back(id);
            for (const Posted &p : posted) {
                if (id == p.id) {
                    // Each large preview must come back whole, so cutting a page by bytes never
                    // truncates an event.
                    EXPECT_TRUE(event.at("payload").at("preview_text") == p.preview) << id;
                }
            }
        }
    }
    const std::vector<std::vector<std::string>> expected = {{"a", "b"}, {"c"}, {"huge"}, {"small"}};
    EXPECT_EQ(pages, expected);
}

TANDRIL_ON_BOTH_STORES(EventApi);

} // namespace
} // namespace tandril::server::test
