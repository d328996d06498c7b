/*
 * Makes invite codes by drawing each character uniformly from kInviteAlphabet through
 * secrets::uniform, and checks that a string has exactly kInviteLength characters, all from that
 * alphabet.
 */
#include "teams/invite_code.h"

#include "accounts/secrets.h"

#include <cstring>

namespace tandril::server {

std::string newInviteCode()
{
    const std::size_t size = std::strlen(kInviteAlphabet);
    std::string code;
    for (std::size_t i = 0; i < kInviteLength; ++i)
        code += kInviteAlphabet[secrets::uniform(static_cast<std::uint32_t>(size))];
    return code;
}

bool isInviteCodeShape(const std::string &code)
{
    if (code.size() != kInviteLength)
        return false;
    for (const char c : code)
        if (c == '\0' || std::strchr(kInviteAlphabet, c) == nullptr)
            return false;
    return true;
}

} // namespace tandril::server
