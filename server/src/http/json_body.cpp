/*
 * Parses a request body into a JSON object and reads text members from it, refusing bad input with
 * a 400 HttpError that names the member. It also builds JSON and empty responses, counts UTF-8
 * code points, and formats Unix seconds as UTC text.
 */
#include "http/json_body.h"

#include "http/http_error.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace tandril::server {

JsonBody::JsonBody(const Request &request)
{
    // A body of only spaces, tabs, CR and LF, including an empty one, is taken as {}, so optional
    // members read as absent instead of failing the parse.
    if (request.body.find_first_not_of(" \t\r\n") == std::string::npos) {
        m_json = std::make_unique<nlohmann::json>(nlohmann::json::object());
        return;
    }
    // The parser refuses invalid UTF-8 in strings, so every text member below is valid UTF-8.
    auto parsed = nlohmann::json::parse(request.body, nullptr, false);
    if (parsed.is_discarded())
        throw HttpError(400, "The request body is not valid JSON.");
    if (!parsed.is_object())
        throw HttpError(400, "The request body must be a JSON object.");
    m_json = std::make_unique<nlohmann::json>(std::move(parsed));
}

JsonBody::~JsonBody() = default;

std::string JsonBody::text(const std::string &member, std::size_t maxLength) const
{
    auto value = optionalText(member, maxLength);
    if (!value)
        throw HttpError(400, "\"" + member + "\" is required.");
    return *value;
}

std::optional<std::string> JsonBody::optionalText(const std::string &member, std::size_t maxLength) const
{
    const auto it = m_json->find(member);
    if (it == m_json->end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw HttpError(400, "\"" + member + "\" must be a string.");
    std::string value = it->get<std::string>();
    if (value.find('\0') != std::string::npos)
        throw HttpError(400, "\"" + member + "\" must not contain NUL characters.");
    // The limit is in code points, not bytes: "é" is two bytes but counts as one.
    if (codePoints(value) > maxLength)
        throw HttpError(400, "\"" + member + "\" is too long (at most " + std::to_string(maxLength) + " characters).");
    return value;
}

std::string toJsonText(const nlohmann::json &value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Response jsonResponse(int status, const nlohmann::json &value)
{
    return jsonTextResponse(status, toJsonText(value));
}

Response jsonTextResponse(int status, std::string text)
{
    Response response;
    response.status = status;
    response.body = std::move(text);
    return response;
}

Response emptyResponse()
{
    Response response;
    response.status = 204;
    // A 204 carries no body, so the default JSON content type is cleared.
    response.contentType.clear();
    return response;
}

std::size_t codePoints(const std::string &utf8)
{
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so each sequence is counted
    // once by its lead byte.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace tandril::server

namespace tandril::server {

// Computed rather than through gmtime_r and strftime, which take the C library's time zone lock on every call.
std::string isoUtc(std::int64_t unixSeconds)
{
    const std::chrono::sys_seconds time{std::chrono::seconds(unixSeconds)};
    // Flooring to whole days keeps the time of day non-negative; for 86399 the day is 0 and the
    // remainder gives 23:59:59, so the result is 1970-01-01T23:59:59Z.
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{time - days};
    const int year = static_cast<int>(date.year());
    if (year < 0 || year > 9999)
        return "0000-01-01T00:00:00Z"; // out of the format's range; no stored time comes near
    std::string text = "0000-00-00T00:00:00Z";
    // Writes value into the template as exactly digits decimal digits, zero-padded, filling from
    // the right.
    const auto put = [&text](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(0, year, 4);
    put(5, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    put(8, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    put(11, static_cast<int>(clock.hours().count()), 2);
    put(14, static_cast<int>(clock.minutes().count()), 2);
    put(17, static_cast<int>(clock.seconds().count()), 2);
    return text;
}

} // namespace tandril::server
