/*
 * Issues and checks three-part tokens: a fixed base64url header, base64url JSON claims, and a
 * base64url HMAC-SHA256 over the first two parts joined by a dot, keyed with m_key. issue stamps
 * iat and exp from the shared Clock. verify checks the signature before it parses anything, then
 * checks the header's alg, the required claims and the expiry against the same clock.
 */
#include "accounts/access_tokens.h"

#include "accounts/secrets.h"
#include "tandril/base64url.h"

#include <nlohmann/json.hpp>

namespace tandril::server {
namespace {

// Encoded once and put in front of every issued token. verify does not compare against it; it only
// requires that whatever header arrives says HS256.
const std::string kHeader = base64url::encode(R"({"alg":"HS256","typ":"JWT"})");

} // namespace

AccessTokens::AccessTokens(std::string key, const Clock &clock, std::int64_t lifetimeSeconds)
    : m_key(std::move(key)), m_clock(clock), m_lifetime(lifetimeSeconds)
{}

std::string
AccessTokens::issue(const std::string &userId, const std::string &sessionId, const std::string &deviceId) const
{
    const std::int64_t now = m_clock.now();
    // exp is now plus the lifetime. Issued at 1000 with a lifetime of 900, the token expires at
    // 1900, and verify refuses it once the clock reads 1900.
    nlohmann::json claims = {{"sub", userId}, {"sid", sessionId}, {"iat", now}, {"exp", now + m_lifetime}};
    // did is written only when a device was named, so verify leaves deviceId empty for such
    // tokens.
    if (!deviceId.empty())
        claims["did"] = deviceId;
    const std::string signingInput = kHeader + "." + base64url::encode(claims.dump());
    return signingInput + "." + base64url::encode(secrets::hmacSha256(m_key, signingInput));
}

std::optional<AccessClaims> AccessTokens::verify(const std::string &token) const
{
    // Exactly two dots are required: "a.b.c" passes, while "a.b" (no second dot) and "a.b.c.d" (a
    // third dot) are refused.
    const auto firstDot = token.find('.');
    const auto secondDot = firstDot == std::string::npos ? std::string::npos : token.find('.', firstDot + 1);
    if (secondDot == std::string::npos || token.find('.', secondDot + 1) != std::string::npos)
        return std::nullopt;

    // The HMAC covers the header and payload bytes exactly as sent, not re-encoded JSON.
    const std::string_view signingInput(token.data(), secondDot);
    const auto signature = base64url::decode(std::string_view(token).substr(secondDot + 1));
    // The signature is compared in constant time and before any decoding or parsing.
    if (!signature || !secrets::equalConstantTime(*signature, secrets::hmacSha256(m_key, signingInput)))
        return std::nullopt;

    const auto header = base64url::decode(std::string_view(token).substr(0, firstDot));
    const auto payload = base64url::decode(std::string_view(token).substr(firstDot + 1, secondDot - firstDot - 1));
    if (!header || !payload)
        return std::nullopt;
    // With exceptions off, malformed JSON yields a value that fails the is_object checks below.
    const auto h = nlohmann::json::parse(*header, nullptr, false);
    const auto p = nlohmann::json::parse(*payload, nullptr, false);
    if (!h.is_object() || !h.contains("alg") || h["alg"] != "HS256" || !p.is_object())
        return std::nullopt;
    // exp must be an integer; a string or fractional exp refuses the token.
    if (!p.contains("sub") || !p["sub"].is_string() || !p.contains("sid") || !p["sid"].is_string() ||
        !p.contains("exp") || !p["exp"].is_number_integer())
        return std::nullopt;

    AccessClaims claims;
    claims.userId = p["sub"].get<std::string>();
    claims.sessionId = p["sid"].get<std::string>();
    claims.expiresAt = p["exp"].get<std::int64_t>();
    if (p.contains("did") && p["did"].is_string())
        claims.deviceId = p["did"].get<std::string>();
    // Expiry is checked last, with the same strict comparison: exp equal to now is already
    // expired.
    if (claims.expiresAt <= m_clock.now())
        return std::nullopt;
    return claims;
}

} // namespace tandril::server
