#pragma once

#include <QCoroTask>
#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace tandril {

// A periodic timer started by a Clock; destroying it stops the timer.
class PeriodicTimer
{
public:
    virtual ~PeriodicTimer() = default;
};

// The application's view of time: the current moment, waiting, and periodic ticks. Services take it as a
// dependency so that tests can move time forward instead of waiting for it.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
    virtual std::unique_ptr<PeriodicTimer> startPeriodic(std::chrono::milliseconds period,
                                                         std::function<void()> onTick) = 0;
};

} // namespace tandril
