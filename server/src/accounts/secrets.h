#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tandril::server {

// Random values and digests for credentials, from libsodium and OpenSSL.
namespace secrets {

void initialise();                               // once, before any other function here
std::string randomBytes(std::size_t n);          // cryptographically random
std::string randomToken();                       // 32 random bytes as base64url: refresh tokens
std::string newId();                             // a version 4 UUID in its text form
std::uint32_t uniform(std::uint32_t upperBound); // uniform in [0, upperBound)
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data); // raw 32 bytes
bool equalConstantTime(std::string_view a, std::string_view b);

} // namespace secrets
} // namespace tandril::server
