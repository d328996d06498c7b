/*
 * Routes requests: splitPath cuts each path into non-empty segments, and handle tries the routes
 * in the order add registered them, answering with the first whose segments and method both match.
 * If some route's segments match but none has the method, the answer is 405; if none match, it is
 * 404. An HttpError thrown by a handler or by the lookup becomes its JSON refusal through
 * refusalOf. Any other std::exception is passed to logError and answered as a 500.
 */
#include "http/router.h"

#include "http/http_error.h"
#include "http/json_body.h"

#include <nlohmann/json.hpp>

namespace tandril::server {
namespace {} // namespace

// The body always has "message"; "code" and the Retry-After header are added only when the error
// carries them.
Response refusalOf(const HttpError &error)
{
    nlohmann::json body = {{"message", error.message()}};
    if (!error.code().empty())
        body["code"] = error.code();
    Response response = jsonResponse(error.status(), body);
    if (!error.retryAfter.empty())
        response.headers.emplace_back("Retry-After", error.retryAfter);
    return response;
}

namespace {

// Captures go into params in pattern order, and params is cleared on each call, so its contents
// are only meaningful after a true result.
bool matches(const std::vector<std::string> &pattern, const std::vector<std::string> &path, PathParams &params)
{
    if (pattern.size() != path.size())
        return false;
    params.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!pattern[i].empty() && pattern[i].front() == '{')
            params.push_back(path[i]);
        else if (pattern[i] != path[i])
            return false;
    }
    return true;
}

} // namespace

// Empty pieces are dropped, so "/a//b/" gives ["a","b"], and both "" and "/" give an empty vector.
std::vector<std::string> splitPath(const std::string &path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The test uses <= so that the piece after the last slash is still taken; npos from find then
    // ends the loop.
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto piece = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty())
            segments.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return segments;
}

void Router::add(std::string method, const std::string &pattern, Handler handler)
{
    m_routes.push_back({std::move(method), splitPath(pattern), std::move(handler)});
}

Response Router::handle(const Request &request, const std::function<void(const std::string &)> &logError) const
{
    const auto path = splitPath(request.path);
    PathParams params;
    // Set once any route's segments match, so a known path with the wrong method gives 405 rather
    // than 404.
    bool pathKnown = false;
    try {
        for (const Route &route : m_routes) {
            if (!matches(route.segments, path, params))
                continue;
            pathKnown = true;
            if (route.method == request.method)
                return route.handler(request, params);
        }
        if (pathKnown)
            throw HttpError(405, "Method not allowed.");
        throw HttpError(404, "Not found.");
    } catch (const HttpError &error) {
        return refusalOf(error);
    } catch (const std::exception &error) {
        // The cause goes only to the log; the client sees the generic 500 message.
        logError(error.what());
        return refusalOf(HttpError(500, "Internal server error."));
    }
}

} // namespace tandril::server
