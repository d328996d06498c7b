/*
 * Writes each mail as a text block (To, a UTC Date, Subject, a blank line, the body, then a "----"
 * separator) appended to the outbox file, which is created with mode 0600. The file is opened per
 * message, and failures throw std::runtime_error.
 */
#include "mail/outbox_mailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

namespace tandril::server {

void OutboxMailer::send(Mail mail)
{
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    const std::string message =
        "To: " + mail.to + "\nDate: " + date + "\nSubject: " + mail.subject + "\n\n" + mail.body + "\n----\n";

    // The message is built before locking, so only the file append is serialized between threads.
    std::lock_guard lock(m_mutex);
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open the mail outbox " + m_path);
    // A short write counts as a failure; the descriptor is closed before throwing either way.
    const bool written = ::write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write the mail outbox " + m_path);
}

} // namespace tandril::server
