// Sync throughput and latency on loopback: event ingest at 64 connections, feed pages over 100,000 stored events,
// a catch-up through 100 events of 1 MiB each, and websocket push to 1,000 sockets. Each figure is printed beside a
// baseline from the same run and server. PostgreSQL joins when TANDRIL_TEST_PG_FILE names a running cluster's
// connection file (server/tests/support/pg_cluster.sh start DIR).
#include "support/socket_client.h"
#include "support/world.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

using namespace tandril::server;
using namespace tandril::server::test;
using Steady = std::chrono::steady_clock;

namespace {

// Converts a steady-clock duration to fractional seconds; every caller that wants milliseconds
// multiplies the result by 1000.
double seconds(Steady::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string percentiles(std::vector<double> ms)
{
    // Callers whose waits timed out on every sample still get a printable line instead of indexing
    // an empty vector.
    if (ms.empty())
        return "no samples";
    std::sort(ms.begin(), ms.end());
    // The index is p times the count, truncated and clamped to the last element: with 300 samples
    // p50 reads index 150, p90 index 270 and p99 index 297.
    const auto at = [&](double p) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * ms.size()))]; };
    // 160 bytes is enough for the fixed text and five numbers; snprintf cuts the line short rather
    // than write past the buffer.
    char text[160];
    std::snprintf(text,
                  sizeof text,
                  "p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms (%zu samples)",
                  at(0.5),
                  at(0.9),
                  at(0.99),
                  ms.back(),
                  ms.size());
    return text;
}

// Requests per second of 64 connections, each sending request(i, client) for the duration.
template <typename Request>
double throughput(const std::string &baseUrl, double duration, Request request)
{
    // Shared by all 64 threads, which increment it concurrently, so it has to be atomic.
    std::atomic<long> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 64; ++t) {
        // Each thread builds its own HttpsClient, so no connection is shared; t is copied while
        // stop, done and request are taken by reference.
        threads.emplace_back([&, t] {
            HttpsClient client(baseUrl);
            // stop is read before each request, so a request already under way when the sleep ends
            // still finishes and is counted.
            for (long i = 0; !stop; ++i) {
                request(client, t, i);
                ++done;
            }
        });
    }
    // The clock starts only after all 64 threads exist, though the first of them may already be
    // sending.
    const auto started = Steady::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(duration));
    stop = true;
    for (auto &thread : threads)
        thread.join();
    // The elapsed time is taken after every thread has joined, so the last in-flight requests
    // count in both numerator and denominator; for example, 50,000 requests over 5.02 s give about
    // 9,960 per second.
    return static_cast<double>(done) / seconds(Steady::now() - started);
}

nlohmann::json itemEvent(const std::string &id, const std::string &group)
{
    // event_id and item_id are the same string, so a unique id per call makes both unique; an
    // empty group marks a personal event.
    return {{"event_id", id},
            {"event_type", "ITEM_ADDED"},
            {"item_id", id},
            {"group_id", group},
            {"content_type", "TEXT"},
            {"preview_text", "a clip of ordinary length, about like this one"},
            {"payload_size_bytes", 46}};
}

void ingest(const std::string &store, double duration)
{
    // Two server threads and eight database connections are shared by both throughput runs, so the
    // baseline and the ingest figure face the same limits.
    World w(store, [](Config &c) {
        c.threads = 2;
        c.databaseConnections = 8;
    });
    const double healthz =
        throughput(w.server.baseUrl(), duration, [](HttpsClient &c, int, long) { c.get("/healthz"); });
    const double events = throughput(w.server.baseUrl(), duration, [&](HttpsClient &c, int t, long i) {
        // Thread number and iteration make every id distinct across all connections, and odd i
        // alternates team and personal events.
        const auto id = "bench-" + std::to_string(t) + "-" + std::to_string(i);
        // A failed post is only reported; it still counts towards the throughput figure.
        if (c.post("/api/v1/clipboard/events", itemEvent(id, i % 2 ? w.teamId : ""), w.alice.accessToken).status != 201)
            std::fprintf(stderr, "ingest failed\n");
    });
    // A ratio below 1 means posting an event is slower than the bare health check on the same
    // server.
    std::printf("[%s] ingest at 64 connections: %.0f events/s; baseline GET /healthz %.0f req/s; ratio %.3f\n",
                store.c_str(),
                events,
                healthz,
                events / healthz);
}

void feed(const std::string &store)
{
    World w(store);
    // Author and team are both chosen from i % 3, so every team event is alice's and the seeded
    // events of bob and carol are all personal.
    const std::string authors[] = {w.alice.userId, w.bob.userId, w.carol.userId};
    // All 100,000 inserts run inside one transaction.
    w.server.db().transaction([&](Sql &sql) {
        for (std::int64_t i = 1; i <= 100000; ++i) {
            const std::string id = "seeded-" + std::to_string(i);
            const bool team = i % 3 == 0;
            // sequence_num is written explicitly, from 1 to 100,000, instead of being taken from
            // the counter.
            sql.run("INSERT INTO events (sequence_num, event_id, event_type, item_id, group_id, user_id, device_id, "
                    "created_at, payload) VALUES (?, ?, 'ITEM_ADDED', ?, ?, ?, 'seed', ?, ?)",
                    {i,
                     id,
                     id,
                     team ? w.teamId : std::string(),
                     authors[i % 3],
                     w.server.clock().now(),
                     itemEvent(id, team ? w.teamId : "").dump()});
        }
        // Keeps event_counter equal to the highest seeded sequence_num.
        sql.run("UPDATE event_counter SET value = 100000");
    });
    auto client = w.server.client();
    std::vector<double> pages, baseline;
    std::uint64_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        // A linear congruential step from a fixed seed, so each run reads the same 300 starting
        // points.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper bits of the state, reduced modulo 100,000, give a start between 0 and 99,999.
        const auto from = static_cast<long>((seed >> 33) % 100000);
        auto started = Steady::now();
        const auto answer =
            client.get("/api/v1/sync/events?from_sequence=" + std::to_string(from) + "&limit=200", w.bob.accessToken);
        pages.push_back(seconds(Steady::now() - started) * 1000);
        if (answer.status != 200)
            std::fprintf(stderr, "feed failed\n");
        // The baseline request follows each page on the same client, so both series see the same
        // moments of the run.
        started = Steady::now();
        client.get("/api/v1/teams", w.bob.accessToken);
        baseline.push_back(seconds(Steady::now() - started) * 1000);
    }
    std::printf("[%s] feed page of 200 over 100,000 events: %s\n", store.c_str(), percentiles(pages).c_str());
    std::printf("[%s]   baseline GET /api/v1/teams:          %s\n", store.c_str(), percentiles(baseline).c_str());
}

// Peak resident memory of this process (server and client together) in MiB.
double peakMib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void feedOfLargeEvents(const std::string &store)
{
    World w(store);
    // One MiB of 'x', used as the preview text of every large event.
    const std::string preview(1 << 20, 'x');
    w.server.db().transaction([&](Sql &sql) {
        for (std::int64_t i = 1; i <= 100; ++i) {
            const std::string id = "large-" + std::to_string(i);
            auto event = itemEvent(id, "");
            event["preview_text"] = preview;
            sql.run("INSERT INTO events (sequence_num, event_id, event_type, item_id, group_id, user_id, device_id, "
                    "created_at, payload) VALUES (?, ?, 'ITEM_ADDED', ?, '', ?, 'seed', ?, ?)",
                    {i, id, id, w.alice.userId, w.server.clock().now(), event.dump()});
        }
        sql.run("UPDATE event_counter SET value = 100");
    });
    auto client = w.server.client();
    // ru_maxrss is a peak, so the figure printed later shows only growth beyond the peak already
    // reached while seeding.
    const double peakBefore = peakMib();
    std::vector<double> pages;
    std::size_t largest = 0, events = 0;
    std::int64_t from = 0;
    const auto started = Steady::now();
    // Pages are fetched until an empty page or a non-200 answer; that last request is timed too
    // and counted in pages.
    for (;;) {
        const auto pageStarted = Steady::now();
        const auto answer =
            client.get("/api/v1/sync/events?from_sequence=" + std::to_string(from) + "&limit=200", w.alice.accessToken);
        pages.push_back(seconds(Steady::now() - pageStarted) * 1000);
        const auto page = answer.json().at("events");
        if (answer.status != 200 || page.empty())
            break;
        // Tracks the largest response body in bytes, printed later in MiB.
        largest = std::max(largest, answer.body.size());
        events += page.size();
        // The next request starts from the sequence_num of the last event on this page.
        from = page.back().at("sequence_num");
    }
    std::printf("[%s] catch-up through 100 events of 1 MiB: %zu events in %zu pages, %.0f ms; largest answer %.1f "
                "MiB; peak memory %.0f -> %.0f MiB\n",
                store.c_str(),
                events,
                pages.size(),
                seconds(Steady::now() - started) * 1000,
                static_cast<double>(largest) / (1 << 20),
                peakBefore,
                peakMib());
    std::printf("[%s]   each page: %s\n", store.c_str(), percentiles(pages).c_str());
}

void push(const std::string &store)
{
    World w(store);
    auto client = w.server.client();
    const auto login = [&](const Account &a, const std::string &device) {
        return client.post("/api/v1/auth/login", {{"email", a.email}, {"password", a.password}, {"device_id", device}})
            .json()
            .at("access_token")
            .get<std::string>();
    };
    // Two devices of alice: the laptop posts and the phone receives.
    const std::string laptop = login(w.alice, "alice-laptop"), phone = login(w.alice, "alice-phone");
    SocketClients sockets;
    std::vector<std::shared_ptr<SocketClients::Client>> crowd;
    // A thousand of bob's sockets, with device ids bob-0 to bob-999.
    for (int i = 0; i < 1000; ++i)
        crowd.push_back(sockets.connect(w.server.baseUrl(), w.bob.accessToken, "bob-" + std::to_string(i)));
    auto receiver = sockets.connect(w.server.baseUrl(), phone, "");

    // One device to another while 1,000 other sockets are open (personal events: the crowd gets nothing).
    std::vector<double> single;
    for (int i = 0; i < 300; ++i) {
        const auto started = Steady::now();
        client.post("/api/v1/clipboard/events", itemEvent("p-" + std::to_string(i), ""), laptop);
        // A wait that times out after 5 s drops the sample; the latency runs to the recorded
        // arrival time, not to the moment next returns.
        if (receiver->next(std::chrono::seconds(5)))
            single.push_back(seconds(receiver->lastArrival() - started) * 1000);
    }
    std::printf(
        "[%s] push to one other device, 1,000 other sockets open: %s\n", store.c_str(), percentiles(single).c_str());

    // Fan-out: each team event reaches all 1,000 of bob's sockets (and alice's phone).
    std::vector<double> fan;
    for (int i = 0; i < 30; ++i) {
        const auto started = Steady::now();
        client.post("/api/v1/clipboard/events", itemEvent("t-" + std::to_string(i), w.teamId), laptop);
        // Sockets are waited on one by one, but each sample uses that socket's own arrival time,
        // so later sockets are not charged for the waiting on earlier ones.
        for (auto &socket : crowd)
            if (socket->next(std::chrono::seconds(5)))
                fan.push_back(seconds(socket->lastArrival() - started) * 1000);
        // Takes the phone's copy of the team event so it is not left queued for the personal round
        // of a later iteration.
        receiver->next(std::chrono::seconds(5));
    }
    std::printf(
        "[%s] push fan-out to 1,000 sockets (arrival at each):   %s\n", store.c_str(), percentiles(fan).c_str());
    // Prints the single-device figures again, right under the fan-out, as its baseline.
    std::printf(
        "[%s]   baseline one device to another (above):         %s\n", store.c_str(), percentiles(single).c_str());
}

} // namespace

int main(int argc, char **argv)
{
    // argv[1] gives the ingest duration in seconds, 5 by default; atof yields 0 for text that is
    // not a number.
    const double duration = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::vector<std::string> stores = {"sqlite"};
    // PostgreSQL runs only when a connection string is configured; sqlite always runs.
    if (!testPostgresConninfo().empty())
        stores.push_back("postgresql");
    // Each store runs the four benches in order, and each bench builds its own World.
    for (const auto &store : stores) {
        ingest(store, duration);
        feed(store);
        feedOfLargeEvents(store);
        push(store);
    }
    return 0;
}
