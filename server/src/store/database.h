#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tandril::server {

// A statement parameter: SQL NULL, an integer or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

// One result row; columns are read by position in the order of the SELECT list.
class SqlRow
{
public:
    explicit SqlRow(std::vector<std::optional<std::string>> columns) : m_columns(std::move(columns)) {}

    std::size_t size() const { return m_columns.size(); }
    bool isNull(std::size_t i) const { return !m_columns.at(i).has_value(); }
    const std::string &text(std::size_t i) const;
    std::optional<std::string> optionalText(std::size_t i) const { return m_columns.at(i); }
    // The same, taken out of the row (which keeps an empty text or NULL there).
    std::string takeText(std::size_t i);
    std::optional<std::string> takeOptionalText(std::size_t i) { return std::move(m_columns.at(i)); }
    std::int64_t integer(std::size_t i) const;

private:
    std::vector<std::optional<std::string>> m_columns;
};

struct SqlResult
{
    std::vector<SqlRow> rows;
    std::int64_t affected = 0; // rows changed by INSERT, UPDATE or DELETE
};

// A failure of the database itself (connection, syntax, I/O).
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A unique or foreign-key constraint refused a write.
class ConstraintViolation : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The statements of one transaction. SQL is written once with "?" placeholders; each database turns them into its
// own form. Only the subset both dialects share is used outside the migrations.
class Sql
{
public:
    virtual ~Sql() = default;
    virtual SqlResult run(const std::string &sql, const std::vector<SqlValue> &params = {}) = 0;

    std::optional<SqlRow> one(const std::string &sql, const std::vector<SqlValue> &params = {})
    {
        auto result = run(sql, params);
        if (result.rows.empty())
            return std::nullopt;
        return std::move(result.rows.front());
    }
};

// A store of the server's state: SQLite (embedded, one file) or PostgreSQL. Safe to use from several threads.
class Database
{
public:
    virtual ~Database() = default;

    // Runs work inside one transaction on one connection; commits when it returns, rolls back when it throws.
    // Rules that span statements rest on constraints and conditional updates, which hold in both dialects.
    virtual void transaction(const std::function<void(Sql &)> &work) = 0;

    // Runs work on a connection outside any explicit transaction (single statements, reads).
    virtual void read(const std::function<void(Sql &)> &work) = 0;

    // "sqlite" or "postgresql".
    virtual std::string dialect() const = 0;
};

struct DatabaseOptions
{
    int connections = 4;
    // SQLite: only this process may open the file. Its connections then coordinate in memory rather than through
    // file locks, which makes each transaction several times cheaper; other programs cannot open the file while
    // the server runs. Every connection of the process to the file must be opened with the same setting.
    bool exclusive = false;
};

// Opens the database named by url and brings its schema up to date. url is "sqlite:PATH" or a PostgreSQL
// connection string ("postgresql://..." or "host=... dbname=...").
std::unique_ptr<Database> openDatabase(const std::string &url, const DatabaseOptions &options = {});

} // namespace tandril::server
