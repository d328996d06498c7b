#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tandril {

// A result that several coroutines wait for at once. Each `co_await result->wait()` suspends until set() is called
// (or returns at once if it already was); set() resumes every waiter in the order they arrived. Hold it in a
// shared_ptr that every waiter keeps, so it outlives the last one.
template <typename T>
class SharedResult
{
public:
    bool isSet() const { return m_value.has_value(); }

    void set(T value)
    {
        m_value = std::move(value);
        auto waiters = std::exchange(m_waiters, {});
        for (auto waiter : waiters)
            waiter.resume();
    }

    auto wait()
    {
        struct Awaiter
        {
            SharedResult *result;
            bool await_ready() const noexcept { return result->isSet(); }
            void await_suspend(std::coroutine_handle<> waiter) { result->m_waiters.push_back(waiter); }
            T await_resume() const { return *result->m_value; }
        };
        return Awaiter{this};
    }

private:
    std::optional<T> m_value;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace tandril
