#include "store/database.h"

#include <charconv>

namespace tandril::server {

const std::string &SqlRow::text(std::size_t i) const
{
    const auto &column = m_columns.at(i);
    if (!column)
        throw DatabaseError("column " + std::to_string(i) + " is NULL");
    return *column;
}

std::string SqlRow::takeText(std::size_t i)
{
    auto &column = m_columns.at(i);
    if (!column)
        throw DatabaseError("column " + std::to_string(i) + " is NULL");
    return std::move(*column);
}

std::int64_t SqlRow::integer(std::size_t i) const
{
    const std::string &t = text(i);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size())
        throw DatabaseError("column " + std::to_string(i) + " is not an integer");
    return value;
}

} // namespace tandril::server
