#pragma once

#include "tandril/failure.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <optional>

namespace tandril::test {

namespace detail {
struct NoValue
{};
template <typename T, typename Stored>
QCoro::Task<> settle(QCoro::Task<T> *task, std::optional<Stored> *value, std::exception_ptr *error, bool *done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await *task;
            *value = Stored{};
        } else {
            *value = co_await *task;
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
} // namespace detail

// Runs the event loop until the task completes, then returns its value or rethrows its failure. (QCoro's own
// waitFor never returns when the task fails.)
template <typename T>
T awaitTask(QCoro::Task<T> &task, int timeoutMs = 10000)
{
    using Stored = std::conditional_t<std::is_void_v<T>, detail::NoValue, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    detail::settle<T, Stored>(&task, &value, &error, &done);
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw Failure(QStringLiteral("The task did not complete in time"));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

template <typename T>
T awaitTask(QCoro::Task<T> &&task, int timeoutMs = 10000)
{
    return awaitTask(task, timeoutMs);
}

} // namespace tandril::test
