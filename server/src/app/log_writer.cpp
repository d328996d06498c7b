/*
 * Implements LogWriter. write appends a stamped line to m_pending under the mutex, and run, on its
 * own thread, swaps that buffer out and writes it to the FILE outside the lock. The writer wakes
 * every 100 ms, or sooner once 64 KiB are pending. The destructor sets m_stop and joins, and run
 * flushes what remains before it returns.
 */
#include "app/log_writer.h"

#include "http/json_body.h"

#include <chrono>
#include <ctime>

namespace tandril::server {
namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(100);
constexpr std::size_t kEagerFlushBytes = 64 * 1024;

} // namespace

// m_thread is declared last, so every other member exists before run starts.
LogWriter::LogWriter(std::FILE *out) : m_out(out), m_thread([this] { run(); }) {}

LogWriter::~LogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LogWriter::write(const std::string &line)
{
    bool full = false;
    {
        std::lock_guard lock(m_mutex);
        appendStamp();
        m_pending += line;
        m_pending += '\n';
        // The size is checked inside the lock but the notification is sent after it is released,
        // so the woken writer does not block on the mutex at once.
        full = m_pending.size() >= kEagerFlushBytes;
    }
    // Only a full buffer wakes the writer early; otherwise it comes by on its own.
    if (full)
        m_wake.notify_one();
}

// The stamp is formatted once per second, not once per line.
void LogWriter::appendStamp()
{
    const std::time_t now = std::time(nullptr);
    // Lines within the same second reuse the cached stamp string.
    if (now != m_stampTime) {
        m_stamp = isoUtc(now) + ' ';
        m_stampTime = now;
    }
    m_pending += m_stamp;
}

void LogWriter::run()
{
    std::string batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, kFlushInterval, [this] { return m_stop || m_pending.size() >= kEagerFlushBytes; });
        // m_stop is read before the swap, under the lock, so a stop request is honoured only after
        // that final batch has been written.
        const bool last = m_stop;
        batch.swap(m_pending);
        lock.unlock();
        if (!batch.empty()) {
            std::fwrite(batch.data(), 1, batch.size(), m_out);
            std::fflush(m_out);
            batch.clear();
        }
        if (last)
            return;
        lock.lock();
    }
}

} // namespace tandril::server
