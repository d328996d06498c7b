#pragma once

#include <string>

namespace tandril::server {

struct Mail
{
    std::string to;
    std::string subject;
    std::string body;
};

// Sends mail to people: by SMTP, or into an outbox file an administrator reads.
class Mailer
{
public:
    virtual ~Mailer() = default;
    // Returns quickly: a slow mail server must not show in the answer time of the request that sent the mail.
    virtual void send(Mail mail) = 0;
};

} // namespace tandril::server
