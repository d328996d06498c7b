#pragma once

// AWS Signature Version 4 in plain C++ (OpenSSL): the pieces a client needs to sign object-storage requests and
// a server needs to check them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tandril::server::s3signing {

std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data); // raw 32 bytes
std::string toHex(std::string_view bytes);

// Percent-encodes everything but A-Z a-z 0-9 - . _ ~ (and "/" when keepSlash).
std::string uriEncode(std::string_view text, bool keepSlash);

// Decoded query parameters, encoded and sorted by name then value, joined with "&".
std::string canonicalQuery(std::vector<std::pair<std::string, std::string>> parameters);

struct CanonicalRequest
{
    std::string method;
    std::string canonicalUri;   // already encoded
    std::string canonicalQuery; // see canonicalQuery
    // The signed headers with lower-case names; values are trimmed and inner runs of blanks collapsed here.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string payloadHash; // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
};

// "host;x-amz-date": the sorted lower-case names of the request's headers.
std::string signedHeaderList(const CanonicalRequest &request);
std::string canonicalRequestText(const CanonicalRequest &request);

struct Scope
{
    std::string date; // YYYYMMDD
    std::string region;
    std::string service;

    std::string text() const { return date + "/" + region + "/" + service + "/aws4_request"; }
};

std::string stringToSign(std::string_view amzDate, const Scope &scope, std::string_view canonicalRequest);
// Hex signature of a canonical request with a secret key.
std::string
signature(std::string_view secretKey, std::string_view amzDate, const Scope &scope, std::string_view canonicalRequest);

// "20130524T000000Z" for Unix seconds, and back (-1 when malformed).
std::string amzDate(std::int64_t unixSeconds);
std::int64_t parseAmzDate(std::string_view text);

// The Authorization header value for a request whose headers include host and x-amz-date.
std::string authorizationHeader(std::string_view accessKey,
                                std::string_view secretKey,
                                std::string_view amzDate,
                                const Scope &scope,
                                const CanonicalRequest &request);

} // namespace tandril::server::s3signing
