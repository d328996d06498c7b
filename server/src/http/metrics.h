#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace tandril::server {

// Counters for the Prometheus text format at /metrics. Lock-free; updated by every connection.
class Metrics
{
public:
    void requestFinished(int status, double seconds);
    void connectionOpened()
    {
        ++m_connectionsOpen;
        ++m_connectionsTotal;
    }
    void connectionClosed() { --m_connectionsOpen; }

    std::string render() const;

private:
    static constexpr std::array<double, 10> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 1, 5};

    std::array<std::atomic<std::uint64_t>, 6> m_byClass{}; // 1xx..5xx, index 0 unused
    std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> m_latency{};
    std::atomic<std::uint64_t> m_latencyMicros{0};
    std::atomic<std::int64_t> m_connectionsOpen{0};
    std::atomic<std::uint64_t> m_connectionsTotal{0};
};

} // namespace tandril::server
