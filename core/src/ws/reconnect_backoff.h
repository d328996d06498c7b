#pragma once

#include <chrono>

namespace tandril::core {

// How long the connection waits before its next attempt: 250 ms doubled per failed attempt, capped at 30 s, of
// which a random half is taken away (jitter01 in [0, 1)) so that many devices dropped at once do not return at
// once. The wait never exceeds reconnectCap.
inline constexpr std::chrono::milliseconds reconnectBase{250};
inline constexpr std::chrono::milliseconds reconnectCap{30000};

std::chrono::milliseconds reconnectDelay(int failedAttempts, double jitter01);

} // namespace tandril::core
