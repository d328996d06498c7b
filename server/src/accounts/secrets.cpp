/*
 * Wraps libsodium for randomness and constant-time comparison, and OpenSSL for SHA-256 and
 * HMAC-SHA-256. randomToken and newId both draw from randomBytes, so initialise must have run
 * sodium_init before either is used. sha256Hex renders its digest as lowercase hex, while
 * hmacSha256 returns the raw digest bytes.
 */
#include "accounts/secrets.h"

#include "tandril/base64url.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <stdexcept>

namespace tandril::server::secrets {

void initialise()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to initialise");
}

std::string randomBytes(std::size_t n)
{
    std::string out(n, '\0');
    randombytes_buf(out.data(), n);
    return out;
}

std::string randomToken()
{
    return base64url::encode(randomBytes(32));
}

std::string newId()
{
    std::string b = randomBytes(16);
    // Forces the UUID version nibble to 4 here and the variant's top two bits to 10 on the next
    // line, leaving 122 random bits.
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 produce the 8-4-4-4-12 grouping of hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += hex[(static_cast<unsigned char>(b[i]) >> 4) & 0xF];
        out += hex[static_cast<unsigned char>(b[i]) & 0xF];
    }
    return out;
}

std::uint32_t uniform(std::uint32_t upperBound)
{
    return randombytes_uniform(upperBound);
}

std::string sha256Hex(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // digest holds unsigned chars, so the shift needs no mask here, unlike in newId where
        // bytes come from a char string.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(),
         key.data(),
         static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(data.data()),
         data.size(),
         digest,
         &size);
    return std::string(reinterpret_cast<const char *>(digest), size);
}

bool equalConstantTime(std::string_view a, std::string_view b)
{
    // Different lengths return false at once; only equal-length inputs reach sodium_memcmp, which
    // takes the same time wherever they differ.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace tandril::server::secrets
