/*
 * send queues the mail under the mutex and wakes one background thread, and run takes mails off
 * the queue one at a time and hands each to deliver outside the lock. deliver frames the mail with
 * headers, converts it with smtpBody and uploads it through libcurl. Failures go to logError and
 * never reach the caller of send. The destructor sets m_stopping, but run returns only once the
 * queue is empty, so queued mail is still attempted before join.
 */
#include "mail/smtp_mailer.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>

namespace tandril::server {
namespace {

struct Payload
{
    std::string text;
    std::size_t sent = 0;
};

// libcurl calls this repeatedly; each call copies at most size*count bytes of what is left. For
// 100 bytes and a 64-byte buffer, the calls return 64, then 36, then 0, and 0 ends the upload.
std::size_t readPayload(char *buffer, std::size_t size, std::size_t count, void *user)
{
    auto *payload = static_cast<Payload *>(user);
    const std::size_t n = std::min(size * count, payload->text.size() - payload->sent);
    std::memcpy(buffer, payload->text.data() + payload->sent, n);
    payload->sent += n;
    return n;
}

// Lines end in CRLF, and a line starting with "." is doubled (SMTP's dot-stuffing).
std::string smtpBody(const std::string &text)
{
    // lineStart starts true, so a leading "." is doubled too: "a\n.b" becomes "a\r\n..b". Every
    // '\r' is dropped and every '\n' becomes "\r\n", so text that already used CRLF is not
    // doubled.
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.')
            out += '.';
        if (c == '\n')
            out += "\r\n";
        else if (c != '\r')
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

} // namespace

// The thread starts last in the initializer list because m_thread is declared after the members
// run uses.
SmtpMailer::SmtpMailer(SmtpSettings settings, std::function<void(const std::string &)> logError)
    : m_settings(std::move(settings)), m_logError(std::move(logError)), m_thread([this] { run(); })
{}

SmtpMailer::~SmtpMailer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SmtpMailer::send(Mail mail)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(mail));
    }
    m_wake.notify_one();
}

void SmtpMailer::run()
{
    for (;;) {
        Mail mail;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // This is reached empty only when stopping; a stop with mail still queued keeps
            // delivering.
            if (m_queue.empty())
                return;
            mail = std::move(m_queue.front());
            m_queue.pop_front();
        }
        deliver(mail);
    }
}

void SmtpMailer::deliver(const Mail &mail)
{
    CURL *curl = curl_easy_init();
    if (!curl) {
        m_logError("mail: cannot start an SMTP client");
        return;
    }
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    Payload payload{smtpBody("Date: " + std::string(date) + "\nTo: <" + mail.to + ">\nFrom: <" + m_settings.from +
                             ">\nSubject: " + mail.subject + "\nContent-Type: text/plain; charset=utf-8\n\n" +
                             mail.body)};

    curl_slist *recipients = curl_slist_append(nullptr, ("<" + mail.to + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, m_settings.url.c_str());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL)); // never send credentials in clear
    // Login is sent only when a user is configured.
    if (!m_settings.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_settings.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_settings.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + m_settings.from + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The timeout keeps a stuck relay from holding the whole queue.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    const CURLcode result = curl_easy_perform(curl);
    // A failed mail is logged and dropped, not requeued.
    if (result != CURLE_OK)
        m_logError(std::string("mail: delivery failed: ") + curl_easy_strerror(result));
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
}

} // namespace tandril::server
