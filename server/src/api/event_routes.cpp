#include "accounts/account_service.h"
#include "api/routes.h"
#include "events/event_service.h"
#include "http/http_error.h"
#include "http/json_body.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

namespace tandril::server {
namespace {

constexpr int kPageLimit = 200;
// A page also stops before its events pass 8 MiB of JSON, so neither side holds 200 events of up to
// event_size_limit each. It is fixed rather than derived from that limit: a single event bounds itself, as a page
// always carries its first event however large, and a lowered limit should not shorten pages of ordinary clips.
constexpr std::size_t kPageBytes = 8 << 20;

std::optional<std::int64_t> integerParameter(const Request &request, const char *name)
{
    const std::string *text = request.queryValue(name);
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size())
        throw HttpError(400, std::string("\"") + name + "\" must be an integer.");
    return value;
}

Response ingestAnswer(const IngestResult &result)
{
    return jsonResponse(result.stored ? 201 : 200,
                        {{"event_id", result.event.eventId}, {"sequence_num", result.event.sequenceNum}});
}

} // namespace

void addEventRoutes(Router &router, AccountService &accounts, EventService &events)
{
    router.add("POST", "/api/v1/clipboard/events", [&accounts, &events](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        return ingestAnswer(events.ingestItem(caller, JsonBody(request).json()));
    });

    router.add(
        "POST", "/api/v1/clipboard/events/meta", [&accounts, &events](const Request &request, const PathParams &) {
            const Caller caller = accounts.authenticate(request.authorization);
            return ingestAnswer(events.ingestMeta(caller, JsonBody(request).json()));
        });

    router.add("GET", "/api/v1/sync/events", [&accounts, &events](const Request &request, const PathParams &) {
        const Caller caller = accounts.authenticate(request.authorization);
        // A negative start reads from the beginning; a start beyond the newest event finds nothing.
        const std::int64_t from = std::max<std::int64_t>(0, integerParameter(request, "from_sequence").value_or(0));
        const std::int64_t limit = integerParameter(request, "limit").value_or(kPageLimit);
        if (limit < 1)
            throw HttpError(400, "\"limit\" must be at least 1.");
        Response response;
        response.body = "{\"events\":[";
        bool first = true;
        for (const StoredEvent &event : events.feed(
                 caller.userId, from, static_cast<int>(std::min<std::int64_t>(limit, kPageLimit)), kPageBytes)) {
            if (!first)
                response.body += ',';
            first = false;
            response.body += eventJson(event);
        }
        response.body += "]}";
        return response;
    });
}

} // namespace tandril::server
