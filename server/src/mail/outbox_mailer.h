#pragma once

#include "mail/mailer.h"

#include <mutex>
#include <string>

namespace tandril::server {

// Appends each message to a file readable by its owner only, for a server without an SMTP relay.
class OutboxMailer : public Mailer
{
public:
    explicit OutboxMailer(std::string path) : m_path(std::move(path)) {}
    void send(Mail mail) override;

private:
    std::string m_path;
    std::mutex m_mutex;
};

} // namespace tandril::server
