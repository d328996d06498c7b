#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tandril::server {

// A fixed set of connections handed out one caller at a time; a caller waits while all are in use.
template <typename Connection>
class ConnectionPool
{
public:
    explicit ConnectionPool(std::vector<std::unique_ptr<Connection>> connections) : m_idle(std::move(connections)) {}

    template <typename Work>
    void with(Work &&work)
    {
        std::unique_ptr<Connection> connection = take();
        try {
            work(*connection);
        } catch (...) {
            give(std::move(connection));
            throw;
        }
        give(std::move(connection));
    }

private:
    std::unique_ptr<Connection> take()
    {
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [this] { return !m_idle.empty(); });
        auto connection = std::move(m_idle.back());
        m_idle.pop_back();
        return connection;
    }

    void give(std::unique_ptr<Connection> connection)
    {
        {
            std::lock_guard lock(m_mutex);
            m_idle.push_back(std::move(connection));
        }
        m_available.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_available;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

} // namespace tandril::server
