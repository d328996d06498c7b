#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandril::server {

// What a handler sees of a request: the transport turns the wire form into this and back.
struct Request
{
    std::string method;                                     // "GET", "POST", ...
    std::string path;                                       // without the query
    std::string rawPath;                                    // the path as sent, still percent-encoded
    std::vector<std::pair<std::string, std::string>> query; // decoded
    std::string authorization;
    std::string body;
    std::string remoteAddress;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case

    const std::string *header(const std::string &lowerCaseName) const
    {
        for (const auto &[key, value] : headers)
            if (key == lowerCaseName)
                return &value;
        return nullptr;
    }

    const std::string *queryValue(const std::string &name) const
    {
        for (const auto &[key, value] : query)
            if (key == name)
                return &value;
        return nullptr;
    }
};

struct Response
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // An answer to HEAD: the length the body would have, sent without the body.
    std::optional<std::uint64_t> headLength;
};

} // namespace tandril::server
