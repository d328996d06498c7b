#pragma once

#include "mail/mailer.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tandril::server {

struct SmtpSettings
{
    std::string url; // smtp://host:587 (STARTTLS required) or smtps://host:465
    std::string user;
    std::string password;
    std::string from;
};

// Sends mail through an SMTP relay from a background thread, so the request that sends it never waits for the relay.
class SmtpMailer : public Mailer
{
public:
    SmtpMailer(SmtpSettings settings, std::function<void(const std::string &)> logError);
    ~SmtpMailer() override; // sends what is queued, then stops

    void send(Mail mail) override;

private:
    void run();
    void deliver(const Mail &mail);

    SmtpSettings m_settings;
    std::function<void(const std::string &)> m_logError;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Mail> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tandril::server
