#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tandril::server {

// What a handler sees of a request: the transport turns the wire form into this and back.
struct Request
{
    std::string method;                                     // "GET", "POST", ...
    std::string path;                                       // without the query
    std::vector<std::pair<std::string, std::string>> query; // decoded
    std::string authorization;
    std::string body;
    std::string remoteAddress;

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
};

} // namespace tandril::server
