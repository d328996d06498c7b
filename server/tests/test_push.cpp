// The websocket: who receives each stored event and announcement, events sent over the socket, refusals at the
// door, a reader that stops reading, and several instances on one PostgreSQL.
#include "support/socket_client.h"
#include "support/world.h"

#include <gtest/gtest.h>

namespace tandril::server::test {
namespace {

using namespace std::chrono_literals;

nlohmann::json itemEvent(const std::string &eventId, const std::string &groupId, std::size_t textSize = 5)
{
    return {{"event_id", eventId},
            {"event_type", "ITEM_ADDED"},
            {"item_id", "item-" + eventId},
            {"group_id", groupId},
            {"content_type", "TEXT"},
            {"preview_text", std::string(textSize, 'h')},
            {"payload_size_bytes", textSize}};
}

// The next message that is not a keep-alive, parsed; discarded when none comes in time.
nlohmann::json nextMessage(SocketClients::Client &client, std::chrono::milliseconds timeout = 5s)
{
    const auto text = client.next(timeout);
    return text ? nlohmann::json::parse(*text) : nlohmann::json(nlohmann::json::value_t::discarded);
}

// Everything already queued for the socket arrives before the answer to a ping sent now; so "nothing before the
// pong" proves nothing was pushed.
void expectNothingPending(SocketClients::Client &client, const char *who)
{
    client.send(R"({"type":"ping"})");
    EXPECT_EQ(nextMessage(client), nlohmann::json({{"type", "pong"}})) << who;
}

// Devices signed in with their own device ids: alice on a laptop and a phone, bob and carol on one each.
struct Devices
{
    explicit Devices(World &w) : world(w)
    {
        auto client = w.server.client();
        laptop = sign(client, w.alice, "alice-laptop");
        phone = sign(client, w.alice, "alice-phone");
        bobDesk = sign(client, w.bob, "bob-desk");
        carolDesk = sign(client, w.carol, "carol-desk");
    }

    static std::string sign(HttpsClient &client, const Account &account, const std::string &device)
    {
        return client
            .post("/api/v1/auth/login",
                  {{"email", account.email}, {"password", account.password}, {"device_id", device}})
            .json()
            .at("access_token");
    }

    std::shared_ptr<SocketClients::Client> open(const std::string &token, const std::string &base = {})
    {
        return sockets.connect(base.empty() ? world.server.baseUrl() : base, token, "");
    }

    World &world;
    SocketClients sockets;
    std::string laptop, phone, bobDesk, carolDesk;
};

class Push : public StoreTest
{};

TEST_P(Push, EventsReachTheAuthorsOtherDevicesAndTheTeamOnly)
{
    World w(GetParam());
    Devices d(w);
    auto laptop = d.open(d.laptop), phone = d.open(d.phone), bob = d.open(d.bobDesk), carol = d.open(d.carolDesk);

    auto client = w.server.client();
    ASSERT_EQ(client.post("/api/v1/clipboard/events", itemEvent("personal", ""), d.laptop).status, 201);
    const auto pushed = nextMessage(*phone);
    ASSERT_EQ(pushed.at("type"), "event");
    EXPECT_EQ(pushed.at("event").at("event_id"), "personal");
    EXPECT_EQ(pushed.at("event").at("device_id"), "alice-laptop");
    EXPECT_EQ(pushed.at("event").at("payload"), itemEvent("personal", ""));
    EXPECT_GT(pushed.at("event").at("sequence_num").get<std::int64_t>(), 0);

    ASSERT_EQ(client.post("/api/v1/clipboard/events", itemEvent("team", w.teamId), d.laptop).status, 201);
    EXPECT_EQ(nextMessage(*phone).at("event").at("event_id"), "team");
    EXPECT_EQ(nextMessage(*bob).at("event").at("event_id"), "team");

    ASSERT_EQ(client
                  .post("/api/v1/clipboard/events/meta",
                        {{"event_id", "pin"},
                         {"event_type", "ITEM_PINNED"},
                         {"item_id", "item-team"},
                         {"group_id", w.teamId},
                         {"payload", {{"pinned", true}}}},
                        d.laptop)
                  .status,
              201);
    EXPECT_EQ(nextMessage(*phone).at("event").at("event_id"), "pin");

    expectNothingPending(*laptop, "the sending device");
    expectNothingPending(*bob, "a teammate, for the author-only pin");
    expectNothingPending(*carol, "an outsider");
}

TEST_P(Push, EventsSentOverTheSocketAreCheckedStoredOnceAndAcknowledged)
{
    World w(GetParam());
    Devices d(w);
    auto laptop = d.open(d.laptop), phone = d.open(d.phone), bob = d.open(d.bobDesk), carol = d.open(d.carolDesk);

    const std::string send = nlohmann::json({{"type", "event"}, {"event", itemEvent("e-1", w.teamId)}}).dump();
    phone->send(send);
    const auto ack = nextMessage(*phone);
    EXPECT_EQ(ack.at("type"), "ack");
    EXPECT_EQ(ack.at("event_id"), "e-1");
    EXPECT_EQ(nextMessage(*laptop).at("event").at("event_id"), "e-1");
    EXPECT_EQ(nextMessage(*bob).at("event").at("event_id"), "e-1");

    phone->send(send); // a repeat: acknowledged with the same number, neither stored nor pushed again
    EXPECT_EQ(nextMessage(*phone), ack);
    expectNothingPending(*laptop, "after a repeat");

    carol->send(nlohmann::json({{"type", "event"}, {"event", itemEvent("e-2", w.teamId)}}).dump());
    const auto refused = nextMessage(*carol);
    EXPECT_EQ(refused.at("type"), "error");
    EXPECT_EQ(refused.at("event_id"), "e-2");
    EXPECT_EQ(refused.at("status"), 403);

    for (const char *bad : {"not json", R"({"type":"dance"})", R"({"type":"meta","event":{"event_id":"m"}})"}) {
        phone->send(bad);
        const auto answer = nextMessage(*phone);
        EXPECT_EQ(answer.at("type"), "error") << bad;
        EXPECT_EQ(answer.at("status"), 400) << bad;
    }

    const nlohmann::json announce = {{"type", "announce"},
                                     {"item_id", "big"},
                                     {"content_type", "IMAGE"},
                                     {"payload_size_bytes", 123},
                                     {"group_id", w.teamId}};
    laptop->send(announce.dump());
    EXPECT_EQ(nextMessage(*bob), announce);
    EXPECT_EQ(nextMessage(*phone), announce);
    carol->send(announce.dump());
    EXPECT_EQ(nextMessage(*carol).at("status"), 403);

    const auto feed = w.client.get("/api/v1/sync/events?from_sequence=0&limit=200", w.bob.accessToken).json();
    EXPECT_EQ(feed.at("events").size(), 1u);
    expectNothingPending(*laptop, "the announcing device");
}

TEST_P(Push, TheDoorChecksTokenAndDevice)
{
    World w(GetParam());
    Devices d(w);
    SocketClients sockets;
    const std::string base = w.server.baseUrl();
    auto refusedWith = [&](const std::string &token, const std::string &device) {
        try {
            sockets.connect(base, token, device);
            return std::string("accepted");
        } catch (const std::runtime_error &error) {
            return std::string(error.what());
        }
    };
    EXPECT_EQ(refusedWith("", "x"), "websocket refused: 401");
    EXPECT_EQ(refusedWith("forged.token.value", "x"), "websocket refused: 401");
    EXPECT_EQ(refusedWith(d.laptop, "alice-phone"), "websocket refused: 403");
    EXPECT_EQ(refusedWith(w.alice.accessToken, ""), "websocket refused: 400"); // a sign-in without a device
    EXPECT_EQ(refusedWith(w.alice.accessToken, "alice-tablet"), "accepted");
    EXPECT_EQ(refusedWith(d.laptop, "alice-laptop"), "accepted");
}

// A socket lives no longer than the sign-in that opened it: signing out, or the token running out, closes it.
TEST_P(Push, SocketsOfEndedSignInsClose)
{
    World w(GetParam());
    Devices d(w);
    auto laptop = d.open(d.laptop), phone = d.open(d.phone), bob = d.open(d.bobDesk);
    auto openSocketsBecome = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (w.server.app().openSockets() != count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return w.server.app().openSockets() == count;
    };

    ASSERT_LT(w.client.post("/api/v1/auth/logout", nlohmann::json::object(), d.laptop).status, 300);
    // What the signed-out device still sends is refused, not stored, and its socket closes.
    laptop->send(nlohmann::json({{"type", "event"}, {"event", itemEvent("after-logout", w.teamId)}}).dump());
    const auto answer = nextMessage(*laptop, 2s);
    if (!answer.is_discarded()) {
        EXPECT_EQ(answer.at("status"), 401);
    }
    w.server.app().closeSignedOutSockets();
    EXPECT_TRUE(openSocketsBecome(2));
    EXPECT_TRUE(
        w.client.get("/api/v1/sync/events?from_sequence=0&limit=200", w.bob.accessToken).json().at("events").empty());
    expectNothingPending(*phone, "a device still signed in");

    w.server.clock().advance(w.server.config().accessTokenLifetime + 1);
    EXPECT_EQ(w.server.app().closeSignedOutSockets(), 2u);
    EXPECT_TRUE(openSocketsBecome(0));
    EXPECT_FALSE(bob->next(2s).has_value());
    EXPECT_TRUE(bob->closed());
}

TEST_P(Push, AReaderThatStopsReadingIsDroppedWithoutHoldingUpTheOthers)
{
    World w(GetParam(), [](Config &c) { c.socketQueueLimit = 4; });
    Devices d(w);
    auto stalled = d.open(d.phone);
    auto reader = d.open(d.bobDesk);
    stalled->stopReading();
    ASSERT_EQ(w.server.app().openSockets(), 2u);

    // Large events fill the stalled socket's buffers quickly; then its queue overflows and it is dropped.
    auto client = w.server.client();
    int sent = 0;
    for (; sent < 400 && w.server.app().openSockets() == 2; ++sent) {
        const auto id = "e-" + std::to_string(sent);
        ASSERT_EQ(client.post("/api/v1/clipboard/events", itemEvent(id, w.teamId, 256 << 10), d.laptop).status, 201);
        EXPECT_EQ(nextMessage(*reader).at("event").at("event_id"), id);
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (w.server.app().openSockets() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(w.server.app().openSockets(), 1u) << "after " << sent << " events";
    ASSERT_EQ(client.post("/api/v1/clipboard/events", itemEvent("after", w.teamId), d.laptop).status, 201);
    EXPECT_EQ(nextMessage(*reader).at("event").at("event_id"), "after");
}

TEST(PushAcrossInstances, ADeviceOnOneInstanceHearsAnEventPostedToAnother)
{
    if (testPostgresConninfo().empty())
        GTEST_SKIP() << "no PostgreSQL cluster";
    World w("postgresql");
    TestServer second("postgresql", [&](Config &c) {
        c.databaseUrl = w.server.config().databaseUrl;
        c.tokenSecret = w.server.config().tokenSecret;
    });
    Devices d(w);
    auto phoneOnFirst = d.open(d.phone);
    auto bobOnSecond = d.open(d.bobDesk, second.baseUrl());

    auto toSecond = second.client();
    ASSERT_EQ(toSecond.post("/api/v1/clipboard/events", itemEvent("across", w.teamId), d.laptop).status, 201);
    EXPECT_EQ(nextMessage(*phoneOnFirst).at("event").at("event_id"), "across");
    EXPECT_EQ(nextMessage(*bobOnSecond).at("event").at("event_id"), "across");
    expectNothingPending(*bobOnSecond, "delivered once");
}

TANDRIL_ON_BOTH_STORES(Push);

} // namespace
} // namespace tandril::server::test
