/*
 * Builds the parts of an AWS Signature Version 4: hashing and hex helpers, URI and query
 * canonicalization, the canonical request text, the string to sign and the derived signing key. A
 * caller fills a CanonicalRequest and a Scope. authorizationHeader and signature then chain
 * canonicalRequestText, stringToSign and the key derivation into the final hex signature. amzDate
 * and parseAmzDate convert between Unix seconds and the compact UTC timestamp used in x-amz-date.
 */
#include "objects/s3_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace tandril::server::s3signing {
namespace {

// Drops leading and trailing blanks and folds each inner run of spaces or tabs into one space, so
// "  a \t b  " becomes "a b". A pending blank is written only before the next kept character.
std::string trimmedAndCollapsed(std::string_view value)
{
    std::string out;
    bool blank = false;
    for (const char c : value) {
        if (c == ' ' || c == '\t') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

std::string sha256Hex(std::string_view data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(), digest);
    // SHA256 fills 32 bytes, which toHex turns into 64 lower-case hex digits.
    return toHex(std::string_view(reinterpret_cast<const char *>(digest), sizeof digest));
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A null result from HMAC throws instead of returning a partial key.
    if (!HMAC(EVP_sha256(),
              key.data(),
              static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char *>(data.data()),
              data.size(),
              out,
              &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    // Returns raw bytes, 32 for SHA-256, so the result can key the next HMAC in the derivation
    // chain.
    return std::string(reinterpret_cast<const char *>(out), length);
}

std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        // Each byte becomes two lower-case digits, high nibble first, so 0xAB gives "ab".
        out += digits[b & 15];
    }
    return out;
}

std::string uriEncode(std::string_view text, bool keepSlash)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Unreserved characters pass through. Every other byte, including each byte of a
        // multi-byte UTF-8 character, becomes %XX with upper-case digits, so " " gives "%20" and,
        // without keepSlash, "/" gives "%2F".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~' || (keepSlash && b == '/')) {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

std::string canonicalQuery(std::vector<std::pair<std::string, std::string>> parameters)
{
    for (auto &[name, value] : parameters) {
        name = uriEncode(name, false);
        value = uriEncode(value, false);
    }
    // Sorting after encoding orders by encoded bytes, by name and then by value for equal names.
    // [("b","2"),("a b","1")] gives "a%20b=1&b=2".
    std::sort(parameters.begin(), parameters.end());
    std::string out;
    for (const auto &[name, value] : parameters) {
        if (!out.empty())
            out += '&';
        out += name + "=" + value;
    }
    return out;
}

std::string signedHeaderList(const CanonicalRequest &request)
{
    std::vector<std::string> names;
    for (const auto &[name, value] : request.headers)
        names.push_back(name);
    std::sort(names.begin(), names.end());
    // A repeated header name is listed once, matching the single joined line that
    // canonicalRequestText writes for it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string out;
    for (const auto &name : names)
        out += (out.empty() ? "" : ";") + name;
    return out;
}

std::string canonicalRequestText(const CanonicalRequest &request)
{
    // Headers sorted by name; repeated names joined with "," in the order given.
    std::vector<std::pair<std::string, std::string>> headers = request.headers;
    // stable_sort keeps repeated names in their given order, and the joined value depends on that
    // order.
    std::stable_sort(headers.begin(), headers.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::string canonicalHeaders;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (i > 0 && headers[i].first == headers[i - 1].first) {
            // Replaces the previous line's "\n" with ",", so ("x","1"),("x","2") yields "x:1,2\n".
            canonicalHeaders.back() = ',';
        } else {
            canonicalHeaders += headers[i].first + ":";
        }
        canonicalHeaders += trimmedAndCollapsed(headers[i].second) + "\n";
    }
    // The header block already ends in "\n", so the added "\n" leaves a blank line between the
    // headers and the signed header list.
    return request.method + "\n" + request.canonicalUri + "\n" + request.canonicalQuery + "\n" + canonicalHeaders +
           "\n" + signedHeaderList(request) + "\n" + request.payloadHash;
}

std::string stringToSign(std::string_view amzDate, const Scope &scope, std::string_view canonicalRequest)
{
    // The string has four lines: the algorithm, the timestamp, the scope and the hex SHA-256 of
    // the canonical request.
    return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" + scope.text() + "\n" + sha256Hex(canonicalRequest);
}

std::string
signature(std::string_view secretKey, std::string_view amzDate, const Scope &scope, std::string_view canonicalRequest)
{
    // The signing key comes from four HMAC steps, each keyed by the previous result: "AWS4" plus
    // the secret over the date, then over the region, the service and "aws4_request".
    std::string key = hmacSha256("AWS4" + std::string(secretKey), scope.date);
    key = hmacSha256(key, scope.region);
    key = hmacSha256(key, scope.service);
    key = hmacSha256(key, "aws4_request");
    return toHex(hmacSha256(key, stringToSign(amzDate, scope, canonicalRequest)));
}

std::string amzDate(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    // The 16 characters of "YYYYMMDDTHHMMSSZ" plus the terminator fit in 20.
    char text[20];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::int64_t parseAmzDate(std::string_view text)
{
    // Accepts exactly "YYYYMMDDTHHMMSSZ": 16 characters, "T" at index 8, "Z" at index 15 and
    // digits everywhere else.
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z')
        return -1;
    for (std::size_t i = 0; i < 15; ++i)
        if (i != 8 && (text[i] < '0' || text[i] > '9'))
            return -1;
    const auto number = [&](std::size_t at, std::size_t length) {
        return std::stoi(std::string(text.substr(at, length)));
    };
    std::tm parts{};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(4, 2) - 1;
    parts.tm_mday = number(6, 2);
    parts.tm_hour = number(9, 2);
    parts.tm_min = number(11, 2);
    parts.tm_sec = number(13, 2);
    // A seconds value of 60 is accepted for a leap second, and timegm reads the fields as UTC.
    if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 60)
        return -1;
    return static_cast<std::int64_t>(timegm(&parts));
}

std::string authorizationHeader(std::string_view accessKey,
                                std::string_view secretKey,
                                std::string_view amzDateText,
                                const Scope &scope,
                                const CanonicalRequest &request)
{
    // The result has the form "AWS4-HMAC-SHA256 Credential=<access key>/<scope text>,
    // SignedHeaders=host;x-amz-date, Signature=" followed by 64 hex digits.
    return "AWS4-HMAC-SHA256 Credential=" + std::string(accessKey) + "/" + scope.text() +
           ", SignedHeaders=" + signedHeaderList(request) +
           ", Signature=" + signature(secretKey, amzDateText, scope, canonicalRequestText(request));
}

} // namespace tandril::server::s3signing
