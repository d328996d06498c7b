/*
 * Emits compact JSON token by token into one string, tracking only whether the next token needs a
 * comma and whether it follows a key. Callers must therefore pair begin and end calls and
 * alternate key and value inside objects themselves. Strings are escaped on a fast path for ASCII
 * and valid UTF-8, and text that is not valid UTF-8 is handed to the tree serialiser.
 */
#include "http/json_writer.h"

#include "http/json_body.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>

namespace tandril::server {
namespace {

// The length of the UTF-8 sequence starting at text[i] (a byte of 0x80 or more), or 0 when it is not valid:
// overlong forms, surrogates and code points past U+10FFFF are not.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // C0 and C1 are excluded because they can only start overlong two-byte forms; F5 and above
    // would start code points past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        codePoint = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        codePoint = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        codePoint = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // For example ED A0 80 decodes to U+D800, a surrogate, and gives 0.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

void JsonWriter::separate()
{
    // A value right after a key takes no comma; otherwise a comma goes in only when a sibling was
    // already written. beginObject, key("a"), value(1), key("b") yields {"a":1,"b": with the comma
    // added by the second key.
    if (m_afterKey)
        m_afterKey = false;
    else if (m_needComma)
        m_out += ',';
}

void JsonWriter::open(char bracket)
{
    separate();
    m_out += bracket;
    // The first member of a new container needs no comma; close sets the flag again so the
    // container's next sibling gets one.
    m_needComma = false;
}

void JsonWriter::close(char bracket)
{
    m_out += bracket;
    m_needComma = true;
}

JsonWriter &JsonWriter::beginObject()
{
    open('{');
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    close('}');
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    open('[');
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    close(']');
    return *this;
}

JsonWriter &JsonWriter::key(std::string_view name)
{
    separate();
    quoted(name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::value(std::string_view text)
{
    separate();
    quoted(text);
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::value(const std::optional<std::string> &text)
{
    return text ? value(std::string_view(*text)) : null();
}

JsonWriter &JsonWriter::value(std::int64_t number)
{
    separate();
    // The longest int64, -9223372036854775808, is 20 characters, so to_chars always fits in 24.
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    m_out.append(digits.data(), end);
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::value(bool flag)
{
    separate();
    m_out += flag ? "true" : "false";
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::null()
{
    separate();
    m_out += "null";
    m_needComma = true;
    return *this;
}

void JsonWriter::quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const std::size_t start = m_out.size();
    m_out += '"';
    std::size_t plainFrom = 0; // characters that need no escape are copied in runs
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = sequenceLength(text, i);
            if (length == 0) {
                // Not UTF-8: the tree's treatment (each bad sequence becomes U+FFFD), rare enough to not be worth
                // a second implementation.
                m_out.resize(start);
                m_out += toJsonText(nlohmann::json(std::string(text)));
                return;
            }
            i += length;
            continue;
        }
        // The pending run of plain bytes is flushed before the escape, and plainFrom moves past
        // the escaped byte.
        m_out.append(text.substr(plainFrom, i - plainFrom));
        plainFrom = ++i;
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\b':
            m_out += "\\b";
            break;
        case '\f':
            m_out += "\\f";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            m_out += "\\u00";
            m_out += hex[c >> 4];
            m_out += hex[c & 0xF];
        }
    }
    m_out.append(text.substr(plainFrom));
    m_out += '"';
}

} // namespace tandril::server
