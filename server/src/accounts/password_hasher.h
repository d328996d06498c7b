#pragma once

#include <string>
#include <string_view>

namespace tandril::server {

// Argon2id password hashes in the self-describing string form, so the cost can change without a migration.
class PasswordHasher
{
public:
    // Cost in libsodium's terms; the defaults are its "interactive" level.
    explicit PasswordHasher(unsigned long long opsLimit = 2, std::size_t memLimitBytes = 64u << 20);

    std::string hash(std::string_view password) const;
    bool verify(std::string_view storedHash, std::string_view password) const;

    // Spends about the time of one verify, so an unknown account answers as slowly as a wrong password.
    void verifyDummy(std::string_view password) const;

private:
    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
    std::string m_dummyHash;
};

} // namespace tandril::server
