#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tandril::sigv4 {

using Digest = std::array<std::uint8_t, 32>;

// SHA-256 over data fed in pieces, so a file is hashed while it streams past.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(std::string_view bytes);
    // Ends the hash; the object must not be fed afterwards.
    Digest finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

Digest sha256(std::string_view bytes);
Digest hmacSha256(std::string_view key, std::string_view data);

// Lower-case hexadecimal, the form every digest takes inside a signature.
std::string hex(const Digest &digest);
std::string sha256Hex(std::string_view bytes);

// Compares in time independent of where the texts first differ.
bool equalConstantTime(std::string_view a, std::string_view b);

} // namespace tandril::sigv4
