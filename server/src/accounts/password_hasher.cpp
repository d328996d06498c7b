/*
 * Wraps libsodium's Argon2id string hashing, with the cost limits raised to at least the library
 * minimums. A dummy hash made at construction lets verifyDummy cost about as much as a real
 * verify.
 */
#include "accounts/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

namespace tandril::server {

PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimitBytes)
    : m_opsLimit(std::max<unsigned long long>(opsLimit, crypto_pwhash_OPSLIMIT_MIN)),
      m_memLimit(std::max<std::size_t>(memLimitBytes, crypto_pwhash_MEMLIMIT_MIN))
{
    // Made with the same limits, so checking against it takes as long as checking a real hash.
    m_dummyHash = hash("not a password anyone has");
}

std::string PasswordHasher::hash(std::string_view password) const
{
    char out[crypto_pwhash_STRBYTES];
    // A nonzero return becomes runtime_error.
    if (crypto_pwhash_str_alg(
            out, password.data(), password.size(), m_opsLimit, m_memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool PasswordHasher::verify(std::string_view storedHash, std::string_view password) const
{
    const std::string stored(storedHash); // libsodium wants a terminated string
    // libsodium reads the cost parameters from the stored string, so hashes made with other limits
    // still verify.
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyDummy(std::string_view password) const
{
    (void)verify(m_dummyHash, password);
}

} // namespace tandril::server
