#include "tandril/sigv4/signer.h"

#include "tandril/sigv4/digest.h"

#include <algorithm>
#include <ctime>

namespace tandril::sigv4 {

namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Header values are signed trimmed, with runs of spaces inside collapsed to one.
std::string canonicalValue(std::string_view value)
{
    std::string out;
    bool pendingSpace = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out.push_back(' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return out;
}

// Signed headers by lower-case name, sorted; repeated headers joined with ",".
std::vector<Param> canonicalHeaders(const Request &request)
{
    std::vector<Param> sorted;
    for (const Param &header : request.headers)
        sorted.push_back({toLower(header.name), canonicalValue(header.value)});
    std::stable_sort(sorted.begin(), sorted.end(), [](const Param &a, const Param &b) { return a.name < b.name; });
    std::vector<Param> merged;
    for (Param &header : sorted) {
        if (!merged.empty() && merged.back().name == header.name)
            merged.back().value += "," + header.value;
        else
            merged.push_back(std::move(header));
    }
    return merged;
}

std::string canonicalQuery(const std::vector<Param> &query)
{
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const Param &param : query)
        encoded.emplace_back(uriEncode(param.name), uriEncode(param.value));
    std::sort(encoded.begin(), encoded.end());
    std::string out;
    for (const auto &[name, value] : encoded) {
        if (!out.empty())
            out += '&';
        out += name + '=' + value;
    }
    return out;
}

std::string toString(const Digest &digest)
{
    return std::string(reinterpret_cast<const char *>(digest.data()), digest.size());
}

std::string signingKey(std::string_view secret, std::string_view date8, const Credentials &credentials)
{
    const std::string dateKey = toString(hmacSha256("AWS4" + std::string(secret), date8));
    const std::string regionKey = toString(hmacSha256(dateKey, credentials.region));
    const std::string serviceKey = toString(hmacSha256(regionKey, credentials.service));
    return toString(hmacSha256(serviceKey, "aws4_request"));
}

} // namespace

std::string uriEncode(std::string_view text, bool keepSlash)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0f]);
        }
    }
    return out;
}

std::optional<std::string> uriDecode(std::string_view text)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = lower(c);
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string amzDate(Clock::time_point when)
{
    const std::time_t seconds = Clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

std::optional<Clock::time_point> parseAmzDate(std::string_view text)
{
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z')
        return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count) -> int {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    std::tm utc{};
    utc.tm_year = number(0, 4) - 1900;
    utc.tm_mon = number(4, 2) - 1;
    utc.tm_mday = number(6, 2);
    utc.tm_hour = number(9, 2);
    utc.tm_min = number(11, 2);
    utc.tm_sec = number(13, 2);
    if (utc.tm_year < 0 || utc.tm_mon < 0 || utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 ||
        utc.tm_hour < 0 || utc.tm_hour > 23 || utc.tm_min < 0 || utc.tm_min > 59 || utc.tm_sec < 0 || utc.tm_sec > 60)
        return std::nullopt;
    const std::time_t seconds = timegm(&utc);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return Clock::from_time_t(seconds);
}

std::string signedHeaderNames(const Request &request)
{
    std::string out;
    for (const Param &header : canonicalHeaders(request)) {
        if (!out.empty())
            out += ';';
        out += header.name;
    }
    return out;
}

std::string canonicalRequest(const Request &request)
{
    std::string out = request.method + '\n';
    out += (request.path.empty() ? std::string("/") : uriEncode(request.path, true)) + '\n';
    out += canonicalQuery(request.query) + '\n';
    for (const Param &header : canonicalHeaders(request))
        out += header.name + ':' + header.value + '\n';
    out += '\n';
    out += signedHeaderNames(request) + '\n';
    out += request.payloadHash;
    return out;
}

std::string credentialScope(std::string_view date8, const Credentials &credentials)
{
    return std::string(date8) + '/' + credentials.region + '/' + credentials.service + "/aws4_request";
}

std::string stringToSign(std::string_view amzDateText, std::string_view scope, std::string_view canonical)
{
    return std::string(algorithm) + '\n' + std::string(amzDateText) + '\n' + std::string(scope) + '\n' +
           sha256Hex(canonical);
}

std::string signature(const Credentials &credentials, std::string_view amzDateText, const Request &request)
{
    const std::string_view date8 = amzDateText.substr(0, 8);
    const std::string toSign =
        stringToSign(amzDateText, credentialScope(date8, credentials), canonicalRequest(request));
    return hex(hmacSha256(signingKey(credentials.secretAccessKey, date8, credentials), toSign));
}

std::string authorization(const Credentials &credentials, std::string_view amzDateText, const Request &request)
{
    return std::string(algorithm) + " Credential=" + credentials.accessKeyId + '/' +
           credentialScope(amzDateText.substr(0, 8), credentials) + ",SignedHeaders=" + signedHeaderNames(request) +
           ",Signature=" + signature(credentials, amzDateText, request);
}

std::string presignedQuery(const Credentials &credentials,
                           std::string_view amzDateText,
                           std::int64_t expiresSeconds,
                           const Request &request)
{
    Request signing = request;
    signing.payloadHash = std::string(unsignedPayload);
    const std::string signedNames = signedHeaderNames(signing);
    signing.query.push_back({"X-Amz-Algorithm", std::string(algorithm)});
    signing.query.push_back(
        {"X-Amz-Credential", credentials.accessKeyId + '/' + credentialScope(amzDateText.substr(0, 8), credentials)});
    signing.query.push_back({"X-Amz-Date", std::string(amzDateText)});
    signing.query.push_back({"X-Amz-Expires", std::to_string(expiresSeconds)});
    signing.query.push_back({"X-Amz-SignedHeaders", signedNames});
    const std::string sig = signature(credentials, amzDateText, signing);
    return canonicalQuery(signing.query) + "&X-Amz-Signature=" + sig;
}

} // namespace tandril::sigv4
