#include "store/database.h"

#include <charconv>

namespace tandril::server {

namespace {

// The text of column i, which must not be NULL; const or not as the column is.
template <typename Column>
auto &presentText(Column &column, std::size_t i)
{
    if (!column)
        throw DatabaseError("column " + std::to_string(i) + " is NULL");
    return *column;
}

} // namespace

const std::string &SqlRow::text(std::size_t i) const
{
    return presentText(m_columns.at(i), i);
}

std::string SqlRow::takeText(std::size_t i)
{
    return std::move(presentText(m_columns.at(i), i));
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
