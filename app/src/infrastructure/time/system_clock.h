#pragma once

#include "infrastructure/time/clock.h"

namespace tandril {

// Wall-clock time and Qt timers on the current thread's event loop.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    std::unique_ptr<PeriodicTimer> startPeriodic(std::chrono::milliseconds period,
                                                 std::function<void()> onTick) override;
};

} // namespace tandril
