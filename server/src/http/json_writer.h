#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandril::server {

// Writes compact JSON straight into a string, for answers on hot paths where building a document tree first would
// cost more than the work behind the answer. Produces the same bytes as the tree's compact dump.
class JsonWriter
{
public:
    JsonWriter() { m_out.reserve(1024); }

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(std::string_view name);

    JsonWriter &value(std::string_view text);
    JsonWriter &value(const char *text) { return value(std::string_view(text)); }
    JsonWriter &value(const std::string &text) { return value(std::string_view(text)); }
    JsonWriter &value(const std::optional<std::string> &text); // null when empty
    JsonWriter &value(std::int64_t number);
    JsonWriter &value(bool flag);
    JsonWriter &null();

    // Shorthand for key(name).value(...).
    template <typename T>
    JsonWriter &member(std::string_view name, const T &v)
    {
        return key(name).value(v);
    }

    std::string take() { return std::move(m_out); }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);
    void quoted(std::string_view text);

    std::string m_out;
    bool m_needComma = false;
    bool m_afterKey = false;
};

} // namespace tandril::server
