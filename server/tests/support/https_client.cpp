/*
 * Talks HTTPS to the server under test through one libcurl easy handle. send resets the handle,
 * sets the URL, headers, method and body, then performs the request, collecting body bytes and
 * header lines into an HttpAnswer through two callbacks. Keeping one handle across requests lets
 * libcurl keep its open connections after each reset. HttpAnswer parses its body as JSON and finds
 * a header by case-insensitive name.
 */
#include "support/https_client.h"

#include <curl/curl.h>

#include <stdexcept>

namespace tandril::server::test {
namespace {

std::size_t collect(char *data, std::size_t size, std::size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

std::size_t collectHeader(char *data, std::size_t size, std::size_t count, void *user)
{
    std::string line(data, size * count);
    // Trailing CR and LF are removed, and the blank line that ends the headers is dropped. Status
    // lines such as "HTTP/1.1 200 OK" are kept among the headers.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!line.empty())
        static_cast<std::vector<std::string> *>(user)->push_back(line);
    return size * count;
}

} // namespace

nlohmann::json HttpAnswer::json() const
{
    return nlohmann::json::parse(body, nullptr, false);
}

std::string HttpAnswer::header(const std::string &name) const
{
    // The name must be followed directly by a colon. For example, header("content-type") matches
    // "Content-Type: application/json" and returns "application/json" with the leading spaces
    // skipped.
    for (const std::string &line : headers) {
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
            return line.substr(line.find_first_not_of(' ', name.size() + 1));
    }
    return {};
}

HttpsClient::HttpsClient(std::string baseUrl) : m_baseUrl(std::move(baseUrl)), m_curl(curl_easy_init())
{
    if (!m_curl)
        throw std::runtime_error("curl_easy_init failed");
}

HttpsClient::~HttpsClient()
{
    curl_easy_cleanup(m_curl);
}

HttpAnswer HttpsClient::send(const std::string &method,
                             const std::string &path,
                             const std::string &body,
                             const std::string &bearer,
                             const std::vector<std::string> &extraHeaders)
{
    CURL *curl = m_curl;
    // The reset clears every option from the previous request, such as NOBODY left over from a
    // HEAD, while keeping the handle's connection cache.
    curl_easy_reset(curl);
    HttpAnswer answer;
    const std::string url = m_baseUrl + path;
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    for (const std::string &header : extraHeaders)
        headers = curl_slist_append(headers, header.c_str());
    // An empty "Expect:" stops curl from sending Expect: 100-continue with a body and then waiting
    // for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    if (!bearer.empty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + bearer).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // HEAD uses NOBODY because a custom HEAD method would still make curl wait for a response
    // body.
    if (method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The server under test has a self-signed certificate made for this run.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // POST, PUT and DELETE always send a body, empty if none is given. The explicit size means
    // curl never calls strlen on the data.
    if (!body.empty() || method == "POST" || method == "DELETE" || method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    const CURLcode result = curl_easy_perform(curl);
    // The header list is freed only after the transfer, because curl reads it during perform; on a
    // failed request it is freed before the throw.
    curl_slist_free_all(headers);
    if (result != CURLE_OK)
        throw std::runtime_error(std::string("request failed: ") + curl_easy_strerror(result));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

} // namespace tandril::server::test
