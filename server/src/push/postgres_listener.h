#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tandril::server {

// Listens on one PostgreSQL notification channel on a connection of its own and hands each notice to a callback
// on its own thread. A lost connection is opened again after a short pause.
class PostgresListener
{
public:
    PostgresListener(std::string conninfo,
                     std::string channel,
                     std::function<void(const std::string &)> onNotice,
                     std::function<void(const std::string &)> log);
    ~PostgresListener(); // stops and joins

    // Returns once the channel is listened to, so no notice sent after it is missed.
    void start();

private:
    void run();

    std::string m_conninfo;
    std::string m_channel;
    std::function<void(const std::string &)> m_onNotice;
    std::function<void(const std::string &)> m_log;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listening{false};
    std::thread m_thread;
};

} // namespace tandril::server
