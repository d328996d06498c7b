/*
 * Runs a background thread that keeps one libpq connection listening on a channel and passes each
 * notification payload to the callback. start() launches the thread and waits for the first
 * successful LISTEN. The destructor raises m_stop, which both the retry pause and the 100 ms poll
 * check, and then joins the thread.
 */
#include "push/postgres_listener.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <memory>

namespace tandril::server {

PostgresListener::PostgresListener(std::string conninfo,
                                   std::string channel,
                                   std::function<void(const std::string &)> onNotice,
                                   std::function<void(const std::string &)> log)
    : m_conninfo(std::move(conninfo)), m_channel(std::move(channel)), m_onNotice(std::move(onNotice)),
      m_log(std::move(log))
{}

PostgresListener::~PostgresListener()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PostgresListener::start()
{
    m_thread = std::thread([this] { run(); });
    // Waits at most 10 seconds; if LISTEN has not succeeded by then it returns anyway and the
    // thread keeps retrying.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_listening && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void PostgresListener::run()
{
    while (!m_stop) {
        // Owned per attempt, so each reconnect closes the previous connection through PQfinish.
        std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(m_conninfo.c_str()), &PQfinish);
        bool ok = PQstatus(conn.get()) == CONNECTION_OK;
        if (ok) {
            // Quoting the channel as an identifier keeps its case and any special characters
            // intact in the LISTEN statement.
            char *quoted = PQescapeIdentifier(conn.get(), m_channel.c_str(), m_channel.size());
            PGresult *result = PQexec(conn.get(), ("LISTEN " + std::string(quoted ? quoted : "")).c_str());
            PQfreemem(quoted);
            ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
        if (!ok) {
            m_log("push listener: cannot listen: " + std::string(PQerrorMessage(conn.get())));
            // Pauses 1 second, in 20 steps of 50 ms, before retrying, and checks m_stop at each
            // step.
            for (int i = 0; i < 20 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        m_listening = true;
        while (!m_stop) {
            pollfd descriptor{PQsocket(conn.get()), POLLIN, 0};
            if (::poll(&descriptor, 1, 100) < 0)
                break;
            if (!PQconsumeInput(conn.get()))
                break; // connection lost: open it again
            while (PGnotify *notice = PQnotifies(conn.get())) {
                // The payload is copied before the notice is freed; a null payload becomes an
                // empty text.
                const std::string text = notice->extra ? notice->extra : "";
                PQfreemem(notice);
                // A throwing callback is logged and the loop goes on with the next notice.
                try {
                    m_onNotice(text);
                } catch (const std::exception &error) {
                    m_log(std::string("push listener: ") + error.what());
                }
            }
        }
    }
}

} // namespace tandril::server
