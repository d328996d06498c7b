#pragma once

#include "infrastructure/async/shared_result.h"
#include "infrastructure/time/clock.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace tandril {

namespace detail {

inline QCoro::Task<> finishInto(QCoro::Task<> task, std::shared_ptr<SharedResult<bool>> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // A failed task has finished too; the caller only asks whether it ended in time.
    }
    if (!outcome->isSet())
        outcome->set(true);
}

inline QCoro::Task<>
expireInto(Clock &clock, std::chrono::milliseconds limit, std::shared_ptr<SharedResult<bool>> outcome)
{
    co_await clock.sleep(limit);
    if (!outcome->isSet())
        outcome->set(false);
}

} // namespace detail

// Waits for a task, but for at most limit on the clock: true when the task finished (or failed) in time, false
// when the limit came first. The task keeps running after a time-out; its result is dropped.
inline QCoro::Task<bool> completesWithin(QCoro::Task<> task, Clock &clock, std::chrono::milliseconds limit)
{
    auto outcome = std::make_shared<SharedResult<bool>>();
    auto running = detail::finishInto(std::move(task), outcome);
    if (!outcome->isSet())
        auto waiting = detail::expireInto(clock, limit, outcome);
    co_return co_await outcome->wait();
}

} // namespace tandril
