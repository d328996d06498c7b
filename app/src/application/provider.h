#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace tandril {

// One object of the application, created on first use and kept until the container holding the provider goes.
// Calling the provider yields the object. Before first use, override() replaces how it is made (tests hand in
// fakes this way).
template <typename T>
class Provider
{
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    explicit Provider(Factory factory) : m_factory(std::move(factory)) {}
    Provider(const Provider &) = delete;
    Provider &operator=(const Provider &) = delete;

    T &operator()()
    {
        if (!m_value)
            m_value = m_factory();
        return *m_value;
    }

    // Only before first use; afterwards the object already made stays.
    void override(Factory factory)
    {
        if (!m_value)
            m_factory = std::move(factory);
    }
    // Hands in a ready object, under the same condition.
    void override(std::unique_ptr<T> value)
    {
        if (!m_value)
            m_value = std::move(value);
    }

    bool isCreated() const { return m_value != nullptr; }

private:
    Factory m_factory;
    std::unique_ptr<T> m_value;
};

} // namespace tandril
