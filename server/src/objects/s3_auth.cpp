#include "objects/s3_auth.h"

#include "objects/s3_signing.h"

#include <openssl/crypto.h>

#include <map>
#include <sstream>
#include <vector>

namespace tandril::server {
namespace {

constexpr std::int64_t kAllowedSkew = 15 * 60;
constexpr std::int64_t kLongestLink = 7 * 24 * 3600;
const std::string kUnsigned = "UNSIGNED-PAYLOAD";

struct Claim
{
    std::string credential; // AKID/date/region/service/aws4_request
    std::string signedHeaders;
    std::string signature;
    std::string amzDate;
    std::string payloadHash;
    std::vector<std::pair<std::string, std::string>> query; // what the canonical query covers
};

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

[[noreturn]] void denied(const std::string &message)
{
    throw S3Error(403, "AccessDenied", message);
}

Claim fromHeader(const Request &request, const std::string &authorization, std::int64_t now)
{
    const std::string prefix = "AWS4-HMAC-SHA256 ";
    if (authorization.rfind(prefix, 0) != 0)
        throw S3Error(400, "InvalidArgument", "Only AWS4-HMAC-SHA256 is supported.");
    Claim claim;
    for (const std::string &part : split(authorization.substr(prefix.size()), ',')) {
        const std::string item = trimmed(part);
        const auto eq = item.find('=');
        const std::string name = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (name == "Credential")
            claim.credential = value;
        else if (name == "SignedHeaders")
            claim.signedHeaders = value;
        else if (name == "Signature")
            claim.signature = value;
    }
    const std::string *date = request.header("x-amz-date");
    if (!date)
        denied("x-amz-date is required.");
    claim.amzDate = *date;
    const std::int64_t signedAt = s3signing::parseAmzDate(claim.amzDate);
    if (signedAt < 0 || signedAt > now + kAllowedSkew || signedAt < now - kAllowedSkew)
        throw S3Error(403, "RequestTimeTooSkewed", "The request time is too far from the server's time.");

    const std::string *declared = request.header("x-amz-content-sha256");
    const std::string actual = s3signing::sha256Hex(request.body);
    if (!declared) {
        claim.payloadHash = actual;
    } else if (*declared == kUnsigned) {
        claim.payloadHash = kUnsigned;
    } else if (declared->rfind("STREAMING-", 0) == 0) {
        throw S3Error(501, "NotImplemented", "Chunked uploads are not supported; send the body whole.");
    } else {
        if (*declared != actual)
            throw S3Error(400, "XAmzContentSHA256Mismatch", "The body does not match x-amz-content-sha256.");
        claim.payloadHash = *declared;
    }
    claim.query = request.query;
    return claim;
}

Claim fromQuery(const Request &request, std::int64_t now)
{
    Claim claim;
    const auto value = [&](const char *name) {
        const std::string *found = request.queryValue(name);
        if (!found)
            denied(std::string(name) + " is required.");
        return *found;
    };
    if (value("X-Amz-Algorithm") != "AWS4-HMAC-SHA256")
        throw S3Error(400, "InvalidArgument", "Only AWS4-HMAC-SHA256 is supported.");
    claim.credential = value("X-Amz-Credential");
    claim.signedHeaders = value("X-Amz-SignedHeaders");
    claim.signature = value("X-Amz-Signature");
    claim.amzDate = value("X-Amz-Date");
    const std::string expiresText = value("X-Amz-Expires");
    std::int64_t expires = -1;
    if (!expiresText.empty() && expiresText.size() < 10 &&
        expiresText.find_first_not_of("0123456789") == std::string::npos)
        expires = std::stoll(expiresText);
    if (expires < 1 || expires > kLongestLink)
        throw S3Error(400, "AuthorizationQueryParametersError", "X-Amz-Expires must be 1 to 604800 seconds.");
    const std::int64_t signedAt = s3signing::parseAmzDate(claim.amzDate);
    if (signedAt < 0 || signedAt > now + kAllowedSkew)
        denied("The link's date is not valid.");
    if (now > signedAt + expires)
        denied("Request has expired");
    claim.payloadHash = kUnsigned;
    for (const auto &parameter : request.query)
        if (parameter.first != "X-Amz-Signature")
            claim.query.push_back(parameter);
    return claim;
}

} // namespace

void verifyS3Signature(const Request &request, const S3Credentials &credentials, std::int64_t now)
{
    const Claim claim =
        request.authorization.empty() ? fromQuery(request, now) : fromHeader(request, request.authorization, now);

    const auto scopeParts = split(claim.credential, '/');
    if (scopeParts.size() != 5 || scopeParts[4] != "aws4_request")
        denied("The credential is malformed.");
    if (scopeParts[0] != credentials.accessKey)
        throw S3Error(403, "InvalidAccessKeyId", "The access key is not known.");
    const s3signing::Scope scope{scopeParts[1], scopeParts[2], scopeParts[3]};
    if (scope.date != claim.amzDate.substr(0, 8) || scope.service != "s3")
        denied("The credential's scope does not match the request.");
    if (scope.region != credentials.region)
        throw S3Error(400, "AuthorizationHeaderMalformed", "The region is wrong; expected " + credentials.region);

    s3signing::CanonicalRequest canonical;
    canonical.method = request.method;
    canonical.canonicalQuery = s3signing::canonicalQuery(claim.query);
    canonical.payloadHash = claim.payloadHash;
    bool hasHost = false;
    for (const std::string &name : split(claim.signedHeaders, ';')) {
        hasHost = hasHost || name == "host";
        bool found = false;
        for (const auto &[key, value] : request.headers) {
            if (key == name) {
                canonical.headers.emplace_back(key, value);
                found = true;
            }
        }
        if (!found)
            denied("A signed header is missing: " + name);
    }
    if (!hasHost)
        denied("The host header must be signed.");

    // Clients encode the key once (S3 does not normalise paths); the path as sent covers clients that encoded
    // more or less than the standard set.
    for (const std::string &uri : {s3signing::uriEncode(request.path, true), request.rawPath}) {
        canonical.canonicalUri = uri;
        const std::string expected =
            s3signing::signature(credentials.secretKey, claim.amzDate, scope, s3signing::canonicalRequestText(canonical));
        if (expected.size() == claim.signature.size() &&
            CRYPTO_memcmp(expected.data(), claim.signature.data(), expected.size()) == 0)
            return;
    }
    throw S3Error(403, "SignatureDoesNotMatch", "The request signature does not match.");
}

} // namespace tandril::server
