#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tandril::base64url {

// Encodes bytes as base64url without "=" padding (the form JSON web tokens use).
std::string encode(std::string_view bytes);

// Decodes base64url with or without "=" padding. Yields none for a character outside the alphabet, a length that
// no encoding produces, or padding in the middle.
std::optional<std::string> decode(std::string_view text);

} // namespace tandril::base64url
