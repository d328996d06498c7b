#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// AWS Signature Version 4 for S3-style requests: the client signs headers or builds a presigned link, the server's
// object store verifies both. Plain C++ and OpenSSL, shared by both programs.
namespace tandril::sigv4 {

using Clock = std::chrono::system_clock;

inline constexpr std::string_view algorithm = "AWS4-HMAC-SHA256";
inline constexpr std::string_view unsignedPayload = "UNSIGNED-PAYLOAD";
// The longest lifetime a presigned link may have: seven days.
inline constexpr std::int64_t maxPresignSeconds = 604800;

struct Credentials
{
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string region;
    std::string service = "s3";
};

struct Param
{
    std::string name;
    std::string value;
};

// One request as it is signed. Path and query are held decoded; signing encodes them the one canonical way, so a
// request parsed from the wire and one built by a client sign alike.
struct Request
{
    std::string method = "GET";
    std::string path = "/";
    std::vector<Param> query;
    // Headers by name (any case). Header signing signs all of them; the host header must be among them.
    std::vector<Param> headers;
    // Hex SHA-256 of the body, or UNSIGNED-PAYLOAD.
    std::string payloadHash;
};

// Percent-encodes everything but A-Z a-z 0-9 - . _ ~ (and "/" when keepSlash).
std::string uriEncode(std::string_view text, bool keepSlash = false);
// Decodes %XX escapes; yields none for a broken escape. "+" stays "+" (S3 does not treat it as a space).
std::optional<std::string> uriDecode(std::string_view text);

// "20130524T000000Z" and back.
std::string amzDate(Clock::time_point when);
std::optional<Clock::time_point> parseAmzDate(std::string_view text);

std::string canonicalRequest(const Request &request);
std::string signedHeaderNames(const Request &request);
std::string credentialScope(std::string_view date8, const Credentials &credentials);
std::string stringToSign(std::string_view amzDateText, std::string_view scope, std::string_view canonical);
// Hex signature of the request at the given x-amz-date.
std::string signature(const Credentials &credentials, std::string_view amzDateText, const Request &request);

// The Authorization header's value. The request must already carry its x-amz-date (and, for S3,
// x-amz-content-sha256) header.
std::string authorization(const Credentials &credentials, std::string_view amzDateText, const Request &request);

// The query a presigned GET link carries, encoded and ready to follow "?": the request's own query plus the
// X-Amz-* parameters and the signature. Only the host header is signed; the payload is UNSIGNED-PAYLOAD.
std::string presignedQuery(const Credentials &credentials,
                           std::string_view amzDateText,
                           std::int64_t expiresSeconds,
                           const Request &request);

// What a server needs to check a signed request.
enum class Verdict
{
    Valid,
    Malformed,
    UnknownAccessKey,
    SignatureMismatch,
    Expired,
    ClockSkew
};

struct Verification
{
    Verdict verdict = Verdict::Malformed;
    std::string accessKeyId;
    // For header-signed requests: the body hash the client signed, which the body must match unless it is
    // UNSIGNED-PAYLOAD.
    std::string payloadHash;
};

// The secret of an access key in a region, or none when the key is unknown.
using SecretLookup = std::optional<std::string> (*)(void *context, std::string_view accessKeyId);

struct Verifier
{
    std::string region;
    std::string service = "s3";
    SecretLookup lookup = nullptr;
    void *context = nullptr;
    // The largest difference between the request's date and now that header signing tolerates.
    std::chrono::seconds allowedSkew{900};
};

// Checks a request signed in its Authorization header. request holds what arrived: method, decoded path and
// query, every header received; payloadHash is ignored (the x-amz-content-sha256 header is used).
Verification verifyHeaderSigned(const Verifier &verifier, const Request &request, Clock::time_point now);
// Checks a presigned link: request.query holds every query parameter received, the signature included.
Verification verifyPresigned(const Verifier &verifier, const Request &request, Clock::time_point now);

} // namespace tandril::sigv4
