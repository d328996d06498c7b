#pragma once

#include "http/message.h"

#include <functional>
#include <string>
#include <vector>

namespace tandril::server {

// The path pieces that matched "{...}" segments of a route, in order.
using PathParams = std::vector<std::string>;
using Handler = std::function<Response(const Request &, const PathParams &)>;

// Routes a request by method and path to its handler and turns refusals into JSON answers.
class Router
{
public:
    // pattern: "/api/v1/teams/{id}/members"; a "{...}" segment matches one non-empty path segment.
    void add(std::string method, const std::string &pattern, Handler handler);

    // Never throws: an HttpError becomes its JSON refusal, any other failure a 500 whose cause goes to logError.
    Response handle(const Request &request, const std::function<void(const std::string &)> &logError) const;

private:
    struct Route
    {
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
    };

    std::vector<Route> m_routes;
};

std::vector<std::string> splitPath(const std::string &path);

class HttpError;
// The JSON answer of a refusal.
Response refusalOf(const HttpError &error);

} // namespace tandril::server
