#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tandril::server::test {

struct HttpAnswer
{
    long status = 0;
    std::string body;
    std::vector<std::string> headers; // "Name: value" lines

    nlohmann::json json() const; // discarded value when the body is not JSON
    std::string header(const std::string &name) const;
};

// A small HTTPS client on libcurl for talking to the server under test; reuses its connection between requests.
class HttpsClient
{
public:
    explicit HttpsClient(std::string baseUrl);
    ~HttpsClient();

    HttpAnswer send(const std::string &method,
                    const std::string &path,
                    const std::string &body = {},
                    const std::string &bearer = {},
                    const std::vector<std::string> &extraHeaders = {}); // "Name: value"
    HttpAnswer get(const std::string &path, const std::string &bearer = {}) { return send("GET", path, {}, bearer); }
    HttpAnswer post(const std::string &path, const nlohmann::json &body, const std::string &bearer = {})
    {
        return send("POST", path, body.is_null() ? std::string() : body.dump(), bearer);
    }

private:
    std::string m_baseUrl;
    void *m_curl;
};

} // namespace tandril::server::test
