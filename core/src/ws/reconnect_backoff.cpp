#include "ws/reconnect_backoff.h"

#include <algorithm>

namespace tandril::core {

// Computes one wait from an attempt count and a jitter fraction, with no state of its own.
std::chrono::milliseconds reconnectDelay(int failedAttempts, double jitter01)
{
    // Clamping the shift to 20 keeps it from overflowing. Already 250 << 7 = 32000 exceeds the
    // 30000 cap.
    const int doublings = std::clamp(failedAttempts, 0, 20);
    const auto full =
        std::min<std::chrono::milliseconds::rep>(reconnectBase.count() << doublings, reconnectCap.count());
    const double jitter = std::clamp(jitter01, 0.0, 1.0);
    // For example, 3 failures with a jitter of 0.5 give a full delay of 2000 ms, minus 500, for a
    // wait of 1500 ms.
    return std::chrono::milliseconds(full - static_cast<std::chrono::milliseconds::rep>(double(full) / 2 * jitter));
}

} // namespace tandril::core
