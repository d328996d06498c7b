#pragma once

#include <QThread>

#include <functional>

namespace tandril::core {

// The core's one worker thread with its own Qt event loop. Asynchronous operations and, later, all network work
// run there; jobs run one after another in the order they were posted.
class Worker
{
public:
    Worker();
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Queues a job onto the worker's event loop.
    void post(std::function<void()> job);
    // The object that lives on the worker thread, for connections and timers that must run there.
    QObject *context() const { return m_context; }

private:
    QThread m_thread;
    QObject *m_context;
};

} // namespace tandril::core
