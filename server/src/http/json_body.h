#pragma once

#include "http/message.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tandril::server {

// The members of a JSON request body, read with refusals that name the member: a body that is not a JSON object,
// a missing member and a member of the wrong type all answer 400.
class JsonBody
{
public:
    explicit JsonBody(const Request &request); // an empty body counts as {}
    ~JsonBody();

    // A required text member of at most maxLength characters (code points).
    std::string text(const std::string &member, std::size_t maxLength) const;
    // An optional text member; null counts as absent.
    std::optional<std::string> optionalText(const std::string &member, std::size_t maxLength) const;

    const nlohmann::json &json() const { return *m_json; }

private:
    std::unique_ptr<nlohmann::json> m_json;
};

// Serialises a response body; invalid UTF-8 in stored text is replaced rather than failing the answer.
std::string toJsonText(const nlohmann::json &value);
Response jsonResponse(int status, const nlohmann::json &value);
// An answer whose JSON text is already written (see JsonWriter).
Response jsonTextResponse(int status, std::string text);
Response emptyResponse(); // 204

// The length of valid UTF-8 text in code points.
std::size_t codePoints(const std::string &utf8);

} // namespace tandril::server

namespace tandril::server {
// Unix seconds as an ISO-8601 UTC date-time: "2024-05-01T12:00:00Z".
std::string isoUtc(std::int64_t unixSeconds);
} // namespace tandril::server
