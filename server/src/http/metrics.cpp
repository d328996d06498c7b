/*
 * Counts answered requests by status class, sorts request durations into histogram buckets, and
 * renders these with the connection counters as Prometheus text.
 */
#include "http/metrics.h"

#include <sstream>

namespace tandril::server {

void Metrics::requestFinished(int status, double seconds)
{
    // Indexed by the hundreds digit, so 404 lands in slot 4; statuses outside 100 to 599 join no
    // class but still enter the latency histogram.
    const int cls = status / 100;
    if (cls >= 1 && cls <= 5)
        ++m_byClass[static_cast<std::size_t>(cls)];
    std::size_t bucket = 0;
    // The bucket is the first bound not below seconds; a duration above every bound lands in the
    // extra slot at kBuckets.size().
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket])
        ++bucket;
    ++m_latency[bucket];
    // The sum is kept in whole microseconds, fractions truncated, and divided back into seconds
    // when rendered.
    m_latencyMicros += static_cast<std::uint64_t>(seconds * 1e6);
}

std::string Metrics::render() const
{
    std::ostringstream out;
    out << "# HELP tandril_http_requests_total HTTP requests answered, by status class.\n"
        << "# TYPE tandril_http_requests_total counter\n";
    for (int cls = 1; cls <= 5; ++cls) {
        const auto n = m_byClass[static_cast<std::size_t>(cls)].load();
        out << "tandril_http_requests_total{code=\"" << cls << "xx\"} " << n << "\n";
    }
    out << "# HELP tandril_http_request_duration_seconds Time from a complete request to its answer.\n"
        << "# TYPE tandril_http_request_duration_seconds histogram\n";
    std::uint64_t cumulative = 0;
    // Buckets are rendered cumulatively, each counting every request at or below its bound, so the
    // +Inf line and the count both equal the total.
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += m_latency[i].load();
        out << "tandril_http_request_duration_seconds_bucket{le=\"" << kBuckets[i] << "\"} " << cumulative << "\n";
    }
    cumulative += m_latency[kBuckets.size()].load();
    out << "tandril_http_request_duration_seconds_bucket{le=\"+Inf\"} " << cumulative << "\n"
        << "tandril_http_request_duration_seconds_sum " << static_cast<double>(m_latencyMicros.load()) / 1e6 << "\n"
        << "tandril_http_request_duration_seconds_count " << cumulative << "\n"
        << "# HELP tandril_connections_open Client connections open now.\n"
        << "# TYPE tandril_connections_open gauge\n"
        << "tandril_connections_open " << m_connectionsOpen.load() << "\n"
        << "# HELP tandril_connections_total Client connections accepted.\n"
        << "# TYPE tandril_connections_total counter\n"
        << "tandril_connections_total " << m_connectionsTotal.load() << "\n";
    return out.str();
}

} // namespace tandril::server
