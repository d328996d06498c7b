#pragma once

#include <string>

namespace tandril::server {

// Invite codes: 8 characters from upper-case letters and digits, leaving out the look-alikes 0/O, 1/I/L.
constexpr const char *kInviteAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr std::size_t kInviteLength = 8;

std::string newInviteCode();
bool isInviteCodeShape(const std::string &code);

} // namespace tandril::server
