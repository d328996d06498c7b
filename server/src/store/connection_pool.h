#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tandril::server {

// A fixed set of connections handed out one caller at a time; a caller waits while all are in use.
// Each thread starts looking at a connection of its own, so threads that are not short of connections never
// contend for one (or for a lock): taking and giving back are one atomic exchange each.
template <typename Connection>
class ConnectionPool
{
public:
    explicit ConnectionPool(std::vector<std::unique_ptr<Connection>> connections) : m_slots(connections.size())
    {
        if (connections.empty())
            throw std::invalid_argument("a connection pool needs at least one connection");
        for (std::size_t i = 0; i < connections.size(); ++i)
            m_slots[i].connection = std::move(connections[i]);
    }

    template <typename Work>
    void with(Work &&work)
    {
        Slot &slot = take();
        struct GiveBack
        {
            ConnectionPool &pool;
            Slot &slot;
            ~GiveBack() { pool.give(slot); }
        } giveBack{*this, slot};
        work(*slot.connection);
    }

private:
    struct Slot
    {
        std::unique_ptr<Connection> connection;
        std::atomic<bool> busy{false};
    };

    Slot *tryTake()
    {
        const std::size_t home = threadNumber() % m_slots.size();
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            Slot &slot = m_slots[(home + i) % m_slots.size()];
            if (!slot.busy.load(std::memory_order_relaxed) && !slot.busy.exchange(true))
                return &slot;
        }
        return nullptr;
    }

    Slot &take()
    {
        if (Slot *slot = tryTake())
            return *slot;
        std::unique_lock lock(m_mutex);
        ++m_waiting; // before looking again, so that a give() from now on notifies
        Slot *slot = nullptr;
        m_available.wait(lock, [&] { return (slot = tryTake()) != nullptr; });
        --m_waiting;
        return *slot;
    }

    void give(Slot &slot)
    {
        slot.busy.store(false);
        if (m_waiting.load() > 0) {
            std::lock_guard lock(m_mutex);
            m_available.notify_one();
        }
    }

    static std::size_t threadNumber()
    {
        static std::atomic<std::size_t> next{0};
        thread_local const std::size_t mine = next++;
        return mine;
    }

    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::atomic<int> m_waiting{0};
};

} // namespace tandril::server
