#pragma once

#include <chrono>
#include <functional>

namespace tandril::core {

// The time signatures are dated with; tests hand in their own to make links that are already old.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

inline WallClock systemWallClock()
{
    return [] { return std::chrono::system_clock::now(); };
}

} // namespace tandril::core
