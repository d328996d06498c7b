#pragma once

#include <QCoroTask>
#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

namespace tandril::testing {

// Where a started task leaves its result, so a test can run several at once and check them when they are done.
template <typename T>
struct TaskOutcome
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;

    // Rethrows the failure so QVERIFY_THROWS_EXCEPTION and friends can inspect it.
    void rethrow() const
    {
        if (failure)
            std::rethrow_exception(failure);
    }
};

namespace detail {

template <typename T>
QCoro::Task<> collectInto(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

inline QCoro::Task<> collectVoid(QCoro::Task<> task, std::shared_ptr<TaskOutcome<std::monostate>> outcome)
{
    try {
        co_await std::move(task);
        outcome->value = std::monostate{};
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

} // namespace detail

template <typename T>
std::shared_ptr<TaskOutcome<T>> start(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    auto collecting = detail::collectInto(std::move(task), outcome);
    return outcome;
}

inline std::shared_ptr<TaskOutcome<std::monostate>> start(QCoro::Task<> task)
{
    auto outcome = std::make_shared<TaskOutcome<std::monostate>>();
    auto collecting = detail::collectVoid(std::move(task), outcome);
    return outcome;
}

// Runs a task to its end, turning the event loop meanwhile, and returns its outcome.
template <typename T>
auto finish(QCoro::Task<T> task)
{
    auto outcome = start(std::move(task));
    if (!QTest::qWaitFor([&] { return outcome->done; }, 20'000))
        qFatal("The task did not finish");
    return outcome;
}

} // namespace tandril::testing
