/*
 * Checks the AWS Signature Version 4 on object requests before any object is touched, taken either
 * from the Authorization header or from presigned X-Amz-* query parameters. verifyS3Signature
 * first rejects unsigned requests, algorithms other than AWS4-HMAC-SHA256, streaming bodies and a
 * credential region that differs from the configured one. It then converts the request for the
 * shared sigv4 verifier, which finds the secret through a callback over the single key pair. A
 * verdict other than Valid becomes an S3Error, and for header-signed requests the body is finally
 * compared with the payload hash the verifier returns.
 */
#include "objects/s3_auth.h"

#include "tandril/sigv4/digest.h"
#include "tandril/sigv4/signer.h"

#include <chrono>

namespace tandril::server {
namespace {

[[noreturn]] void denied(const std::string &message)
{
    throw S3Error(403, "AccessDenied", message);
}

// The request as the shared verifier reads it: decoded path and query, every header received.
sigv4::Request toSigningRequest(const Request &request)
{
    sigv4::Request out;
    out.method = request.method;
    out.path = request.path;
    for (const auto &[name, value] : request.query)
        out.query.push_back({name, value});
    // An Authorization value held apart from the headers is appended as one, unless a header named
    // exactly "authorization" is already present.
    bool hasAuthorization = false;
    for (const auto &[name, value] : request.headers) {
        out.headers.push_back({name, value});
        hasAuthorization = hasAuthorization || name == "authorization";
    }
    if (!request.authorization.empty() && !hasAuthorization)
        out.headers.push_back({"authorization", request.authorization});
    return out;
}

// The region named in a credential "AKID/20130524/us-east-1/s3/aws4_request", or "" when it has none.
std::string regionOf(const std::string &credential)
{
    // Locates the third "/" to cut out the third field. For
    // "AKID/YYYYMMDD/us-east-1/s3/aws4_request" the slashes sit at 4, 13 and 23, giving substr(14,
    // 9) = "us-east-1". Fewer than three slashes give "".
    const auto first = credential.find('/');
    const auto second = first == std::string::npos ? first : credential.find('/', first + 1);
    const auto third = second == std::string::npos ? second : credential.find('/', second + 1);
    if (third == std::string::npos)
        return {};
    return credential.substr(second + 1, third - second - 1);
}

std::string credentialOf(const Request &request)
{
    // Without an Authorization header, the credential comes from the presigned query.
    if (request.authorization.empty()) {
        const std::string *credential = request.queryValue("X-Amz-Credential");
        return credential ? *credential : std::string();
    }
    const auto at = request.authorization.find("Credential=");
    if (at == std::string::npos)
        return {};
    const auto start = at + std::string("Credential=").size();
    // Takes the text up to the next comma, or to the end when none follows, because npos minus
    // start only makes substr clamp.
    return request.authorization.substr(start, request.authorization.find(',', start) - start);
}

// A header-signed body must be the one whose hash was signed; chunked signing is not spoken here.
void checkDeclaredBody(const Request &request)
{
    const std::string *declared = request.header("x-amz-content-sha256");
    if (!declared)
        throw S3Error(400, "InvalidRequest", "x-amz-content-sha256 is required.");
    // A declared hash starting with "STREAMING-" marks a chunk-signed body, which is refused with
    // 501.
    if (declared->rfind("STREAMING-", 0) == 0)
        throw S3Error(501, "NotImplemented", "Chunked uploads are not supported; send the body whole.");
}

void checkBodyMatches(const Request &request, const std::string &signedHash)
{
    // UNSIGNED-PAYLOAD skips the body check. Otherwise the hex SHA-256 of the received body must
    // equal the signed value.
    if (signedHash != sigv4::unsignedPayload && signedHash != sigv4::sha256Hex(request.body))
        throw S3Error(400, "XAmzContentSHA256Mismatch", "The body does not match x-amz-content-sha256.");
}

[[noreturn]] void refuse(sigv4::Verdict verdict, bool presigned)
{
    switch (verdict) {
    case sigv4::Verdict::UnknownAccessKey:
        throw S3Error(403, "InvalidAccessKeyId", "The access key is not known.");
    case sigv4::Verdict::SignatureMismatch:
        throw S3Error(403, "SignatureDoesNotMatch", "The request signature does not match.");
    case sigv4::Verdict::Expired:
        // An expired signature is reported as AccessDenied through denied.
        denied("Request has expired");
    case sigv4::Verdict::ClockSkew:
        throw S3Error(403, "RequestTimeTooSkewed", "The request time is too far from the server's time.");
    // Malformed, and Valid if it is ever passed, fall through to a 400 whose code depends on
    // whether the signature came in the query or the header.
    case sigv4::Verdict::Malformed:
    case sigv4::Verdict::Valid:
        break;
    }
    if (presigned)
        throw S3Error(400,
                      "AuthorizationQueryParametersError",
                      "The link's X-Amz-* parameters are malformed; X-Amz-Expires must be 1 to 604800 seconds.");
    throw S3Error(400, "AuthorizationHeaderMalformed", "The Authorization header is malformed.");
}

std::optional<std::string> secretOf(void *context, std::string_view accessKeyId)
{
    // context points at the S3Credentials copy set up in verifyS3Signature. Only its access key
    // resolves, and any other key gives none.
    const auto *credentials = static_cast<const S3Credentials *>(context);
    if (accessKeyId != credentials->accessKey)
        return std::nullopt;
    return credentials->secretKey;
}

} // namespace

void verifyS3Signature(const Request &request, const S3Credentials &credentials, std::int64_t now)
{
    const bool presigned = request.authorization.empty();
    // An empty Authorization means the request is presigned. If X-Amz-Signature is missing as
    // well, the request is unsigned.
    if (presigned && !request.queryValue("X-Amz-Signature"))
        denied("The request is not signed.");
    if (!presigned && request.authorization.rfind("AWS4-HMAC-SHA256 ", 0) != 0)
        throw S3Error(400, "InvalidArgument", "Only AWS4-HMAC-SHA256 is supported.");
    if (!presigned)
        checkDeclaredBody(request);
    // A wrong region is reported as such, so a misconfigured client learns what the server expects.
    const std::string region = regionOf(credentialOf(request));
    // An empty region, which comes from a credential that could not be parsed, passes this check
    // and is left to the verifier.
    if (!region.empty() && region != credentials.region)
        throw S3Error(400, "AuthorizationHeaderMalformed", "The region is wrong; expected " + credentials.region);

    // verifier.context points at known, so known must stay alive until the verify call below
    // returns.
    S3Credentials known = credentials;
    sigv4::Verifier verifier;
    verifier.region = credentials.region;
    verifier.lookup = &secretOf;
    verifier.context = &known;
    // now is passed to the verifier's clock type as seconds since the epoch.
    const auto at = sigv4::Clock::time_point(std::chrono::seconds(now));
    const sigv4::Request signing = toSigningRequest(request);
    const sigv4::Verification verification =
        presigned ? sigv4::verifyPresigned(verifier, signing, at) : sigv4::verifyHeaderSigned(verifier, signing, at);
    if (verification.verdict != sigv4::Verdict::Valid)
        refuse(verification.verdict, presigned);
    // The body is compared only after the signature holds, against the payload hash returned with
    // the verdict.
    if (!presigned)
        checkBodyMatches(request, verification.payloadHash);
}

} // namespace tandril::server
