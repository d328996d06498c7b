#pragma once

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace tandril::server {

// The server's log: lines with a UTC time stamp, written by a thread of its own in batches, so that a request's
// log line costs a copy into memory rather than a write to the terminal or file behind it. Lines reach the
// output within a tenth of a second, and all of them before the writer is destroyed.
class LogWriter
{
public:
    explicit LogWriter(std::FILE *out);
    ~LogWriter();

    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    void write(const std::string &line);

private:
    void run();
    void appendStamp(); // with m_mutex held

    std::FILE *m_out;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_pending;
    std::time_t m_stampTime = 0;
    std::string m_stamp;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tandril::server
