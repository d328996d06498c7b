#pragma once

#include <stdexcept>
#include <string>

namespace tandril::server {

// A refusal: the status, a message for people and, where clients branch on it, a machine-readable code.
// Handlers throw it; the router turns it into {"message": ..., "code": ...}.
class HttpError : public std::runtime_error
{
public:
    HttpError(int status, std::string message, std::string code = {})
        : std::runtime_error(message), m_status(status), m_message(std::move(message)), m_code(std::move(code))
    {}

    int status() const { return m_status; }
    const std::string &message() const { return m_message; }
    const std::string &code() const { return m_code; }

    // Extra headers of the refusal, such as Retry-After.
    std::string retryAfter;

private:
    int m_status;
    std::string m_message;
    std::string m_code;
};

} // namespace tandril::server
