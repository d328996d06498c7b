#include "tandril/sigv4/digest.h"
#include "tandril/sigv4/signer.h"

#include <algorithm>
#include <charconv>

namespace tandril::sigv4 {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

std::optional<std::string> find(const std::vector<Param> &params, std::string_view name, bool anyCase)
{
    for (const Param &param : params) {
        if (anyCase ? equalsIgnoringCase(param.name, name) : param.name == name)
            return param.value;
    }
    return std::nullopt;
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The parts of a credential "AKID/20130524/us-east-1/s3/aws4_request".
struct Scope
{
    std::string accessKeyId;
    std::string date8;
    Credentials credentials;
};

std::optional<Scope> parseCredential(std::string_view text)
{
    const std::vector<std::string> parts = split(text, '/');
    if (parts.size() != 5 || parts[0].empty() || parts[1].size() != 8 || parts[4] != "aws4_request")
        return std::nullopt;
    Scope scope;
    scope.accessKeyId = parts[0];
    scope.date8 = parts[1];
    scope.credentials.accessKeyId = parts[0];
    scope.credentials.region = parts[2];
    scope.credentials.service = parts[3];
    return scope;
}

// Fills the scope's secret and checks its region and service; the verdict when that fails.
std::optional<Verdict> resolve(const Verifier &verifier, Scope &scope)
{
    if ((!verifier.region.empty() && scope.credentials.region != verifier.region) ||
        scope.credentials.service != verifier.service)
        return Verdict::SignatureMismatch;
    std::optional<std::string> secret =
        verifier.lookup ? verifier.lookup(verifier.context, scope.accessKeyId) : std::nullopt;
    if (!secret)
        return Verdict::UnknownAccessKey;
    scope.credentials.secretAccessKey = std::move(*secret);
    return std::nullopt;
}

// The request reduced to the headers named in signedNames; none when one is missing or host is not signed.
std::optional<Request> withSignedHeaders(const Request &received, std::string_view signedNames)
{
    Request out = received;
    out.headers.clear();
    bool hostSigned = false;
    for (const std::string &name : split(signedNames, ';')) {
        if (name.empty())
            return std::nullopt;
        hostSigned = hostSigned || name == "host";
        bool found = false;
        for (const Param &header : received.headers) {
            if (equalsIgnoringCase(header.name, name)) {
                out.headers.push_back(header);
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
    }
    if (!hostSigned)
        return std::nullopt;
    return out;
}

Verification verdict(Verdict value, std::string accessKeyId = {}, std::string payloadHash = {})
{
    return {value, std::move(accessKeyId), std::move(payloadHash)};
}

} // namespace

Verification verifyHeaderSigned(const Verifier &verifier, const Request &request, Clock::time_point now)
{
    const std::optional<std::string> header = find(request.headers, "authorization", true);
    const std::string prefix = std::string(algorithm) + ' ';
    if (!header || header->compare(0, prefix.size(), prefix) != 0)
        return verdict(Verdict::Malformed);
    std::optional<std::string> credential, signedNames, provided;
    for (const std::string &part : split(std::string_view(*header).substr(prefix.size()), ',')) {
        const std::string_view item = trim(part);
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return verdict(Verdict::Malformed);
        const std::string_view key = item.substr(0, eq);
        const std::string value(item.substr(eq + 1));
        if (key == "Credential")
            credential = value;
        else if (key == "SignedHeaders")
            signedNames = value;
        else if (key == "Signature")
            provided = value;
    }
    const std::optional<std::string> date = find(request.headers, "x-amz-date", true);
    const std::optional<std::string> payloadHash = find(request.headers, "x-amz-content-sha256", true);
    std::optional<Scope> scope = credential ? parseCredential(*credential) : std::nullopt;
    if (!scope || !signedNames || !provided || !date || !payloadHash || date->substr(0, 8) != scope->date8)
        return verdict(Verdict::Malformed);
    const Clock::time_point when = parseAmzDate(*date).value_or(Clock::time_point::min());
    if (when == Clock::time_point::min())
        return verdict(Verdict::Malformed);
    if (std::optional<Verdict> failed = resolve(verifier, *scope))
        return verdict(*failed, scope->accessKeyId);
    if (when > now + verifier.allowedSkew || when < now - verifier.allowedSkew)
        return verdict(Verdict::ClockSkew, scope->accessKeyId);
    std::optional<Request> signing = withSignedHeaders(request, *signedNames);
    if (!signing)
        return verdict(Verdict::Malformed, scope->accessKeyId);
    signing->payloadHash = *payloadHash;
    if (!equalConstantTime(signature(scope->credentials, *date, *signing), *provided))
        return verdict(Verdict::SignatureMismatch, scope->accessKeyId);
    return verdict(Verdict::Valid, scope->accessKeyId, *payloadHash);
}

Verification verifyPresigned(const Verifier &verifier, const Request &request, Clock::time_point now)
{
    const auto param = [&](std::string_view name) { return find(request.query, name, false); };
    const std::optional<std::string> algo = param("X-Amz-Algorithm");
    const std::optional<std::string> credential = param("X-Amz-Credential");
    const std::optional<std::string> date = param("X-Amz-Date");
    const std::optional<std::string> expires = param("X-Amz-Expires");
    const std::optional<std::string> signedNames = param("X-Amz-SignedHeaders");
    const std::optional<std::string> provided = param("X-Amz-Signature");
    if (!algo || *algo != algorithm || !credential || !date || !expires || !signedNames || !provided)
        return verdict(Verdict::Malformed);
    std::int64_t lifetime = -1;
    const auto [end, error] = std::from_chars(expires->data(), expires->data() + expires->size(), lifetime);
    std::optional<Scope> scope = parseCredential(*credential);
    const Clock::time_point when = parseAmzDate(*date).value_or(Clock::time_point::min());
    if (error != std::errc() || end != expires->data() + expires->size() || lifetime < 1 ||
        lifetime > maxPresignSeconds || !scope || when == Clock::time_point::min() ||
        date->substr(0, 8) != scope->date8)
        return verdict(Verdict::Malformed);
    if (std::optional<Verdict> failed = resolve(verifier, *scope))
        return verdict(*failed, scope->accessKeyId);
    std::optional<Request> signing = withSignedHeaders(request, *signedNames);
    if (!signing)
        return verdict(Verdict::Malformed, scope->accessKeyId);
    std::erase_if(signing->query, [](const Param &p) { return p.name == "X-Amz-Signature"; });
    signing->payloadHash = param("X-Amz-Content-Sha256").value_or(std::string(unsignedPayload));
    if (!equalConstantTime(signature(scope->credentials, *date, *signing), *provided))
        return verdict(Verdict::SignatureMismatch, scope->accessKeyId);
    if (now > when + std::chrono::seconds(lifetime))
        return verdict(Verdict::Expired, scope->accessKeyId);
    if (when > now + verifier.allowedSkew)
        return verdict(Verdict::ClockSkew, scope->accessKeyId);
    return verdict(Verdict::Valid, scope->accessKeyId, signing->payloadHash);
}

} // namespace tandril::sigv4
