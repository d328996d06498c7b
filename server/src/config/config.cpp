/*
 * Defines the table of every configuration option and the three ways of applying options to a
 * Config. Each ConfigOption carries its file name, its help text and a setter built from a pointer
 * to a Config member. The setter either stores the text as given or parses it as a non-negative
 * whole number. The flag and environment names are derived from the file name. parseCommandLine
 * reads the arguments first but applies them last, after the configuration file and the
 * environment, so later sources overwrite earlier ones field by field. helpText walks the same
 * table, so an option added to it shows up in every source and in the help at once.
 */
#include "config/config.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tandril::server {
namespace {

// Parses the whole of value as a base-10 integer of zero or more. "12x" stops early and "" fails
// to parse, so both are rejected, and "-5" parses but fails the sign test. The option name goes
// into the message so the caller can tell which setting was wrong.
std::int64_t integer(const std::string &name, const std::string &value)
{
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n < 0)
        throw std::runtime_error(name + ": expected a whole number, got \"" + value + "\"");
    return n;
}

// Strips spaces, tabs and carriage returns from both ends, so files with Windows line endings read
// the same. For example, "  a = b\r" becomes "a = b", and a line of only blanks becomes empty.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Field is a pointer to a std::string member of Config, and the setter stores the value exactly as
// given, with no check.
template <typename Field>
ConfigOption textOption(std::string name, std::string help, Field field)
{
    return {std::move(name), std::move(help), [field](Config &c, const std::string &v) { c.*field = v; }};
}

// Field is a pointer to an integer member. The setter parses the text with integer() and casts the
// result to the member's own type, int or std::int64_t. The name is captured by copy so a parse
// error can name the option.
template <typename Field>
ConfigOption numberOption(std::string name, std::string help, Field field)
{
    return {name, std::move(help), [field, name](Config &c, const std::string &v) {
                using T = std::remove_reference_t<decltype(c.*field)>;
                c.*field = static_cast<T>(integer(name, v));
            }};
}

// Searches the table in order by file name. An unknown name throws, and applyConfigFile catches
// that to add the file and line.
const ConfigOption &optionNamed(const std::string &name)
{
    for (const ConfigOption &option : configOptions())
        if (option.name == name)
            return option;
    throw std::runtime_error("unknown option \"" + name + "\"");
}

} // namespace

// Turns the file name into the command-line flag, so "data_dir" becomes "--data-dir".
std::string ConfigOption::flag() const
{
    std::string f = "--" + name;
    for (char &c : f)
        if (c == '_')
            c = '-';
    return f;
}

// Upper-cases the name behind a fixed prefix and keeps the underscores, so "data_dir" becomes
// "TANDRIL_SERVER_DATA_DIR".
std::string ConfigOption::environmentVariable() const
{
    std::string v = "TANDRIL_SERVER_" + name;
    for (char &c : v)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return v;
}

const std::vector<ConfigOption> &configOptions()
{
    // Built once on the first call and shared for the life of the program. The order here is the
    // order of the help text and of applyEnvironment.
    static const std::vector<ConfigOption> options = {
        textOption(
            "data_dir", "folder for the embedded database, certificate, secrets and mail outbox", &Config::dataDir),
        textOption("listen", "HOST:PORT to accept HTTPS on (port 0 picks a free one)", &Config::listen),
        textOption("database_url",
                   "\"sqlite:PATH\" or a PostgreSQL connection string; default: SQLite in the data folder",
                   &Config::databaseUrl),
        numberOption("database_connections", "database connections per server", &Config::databaseConnections),
        numberOption("database_exclusive",
                     "SQLite: 1 (default) for the server alone to open the file, which makes every request cheaper; "
                     "0 to let other programs open it while the server runs",
                     &Config::databaseExclusive),
        textOption(
            "tls_cert", "PEM certificate chain; default: a self-signed one made in the data folder", &Config::tlsCert),
        textOption("tls_key", "PEM private key of the certificate", &Config::tlsKey),
        textOption("token_secret",
                   "key that signs access tokens; default: generated into the data folder",
                   &Config::tokenSecret),
        numberOption("access_token_lifetime", "seconds an access token is valid", &Config::accessTokenLifetime),
        numberOption("refresh_token_lifetime", "seconds a refresh token is valid", &Config::refreshTokenLifetime),
        textOption("password_hash_cost",
                   "Argon2id cost: interactive, moderate, sensitive or minimum",
                   &Config::passwordHashCost),
        numberOption("body_limit", "largest request body in bytes", &Config::bodyLimit),
        numberOption("read_timeout", "seconds a connection may take to send a request", &Config::readTimeout),
        numberOption("shutdown_grace", "seconds requests in progress get to finish on SIGTERM", &Config::shutdownGrace),
        numberOption("threads", "worker threads; 0 means one per processor", &Config::threads),
        textOption("smtp_url",
                   "smtp://HOST:PORT (STARTTLS required) or smtps://HOST:PORT; default: mail outbox file",
                   &Config::smtpUrl),
        textOption("smtp_user", "SMTP user name", &Config::smtpUser),
        textOption("smtp_password", "SMTP password", &Config::smtpPassword),
        textOption("smtp_from", "sender address of mail", &Config::smtpFrom),
        textOption("mail_outbox", "file mail is appended to when no SMTP server is set", &Config::mailOutbox),
        numberOption(
            "login_limit_per_account", "sign-in attempts per account per window", &Config::loginLimitPerAccount),
        numberOption(
            "login_limit_per_address", "sign-in attempts per client address per window", &Config::loginLimitPerAddress),
        numberOption("login_limit_window", "seconds of the sign-in limit window", &Config::loginLimitWindow),
        numberOption(
            "reset_limit_per_account", "password reset requests per account per window", &Config::resetLimitPerAccount),
        numberOption("reset_limit_per_address",
                     "password reset requests per client address per window",
                     &Config::resetLimitPerAddress),
        numberOption("reset_limit_window", "seconds of the password reset limit window", &Config::resetLimitWindow),
        numberOption("invite_lifetime", "seconds an invite code is valid; 0 means no expiry", &Config::inviteLifetime),
        numberOption("event_size_limit", "largest clipboard event in bytes", &Config::eventSizeLimit),
        numberOption("ws_queue_limit",
                     "messages that may wait for a slow websocket reader before it is dropped",
                     &Config::socketQueueLimit),
        numberOption("ws_idle_timeout",
                     "seconds a silent websocket lives; pings go out at half of it",
                     &Config::socketIdleTimeout),
        numberOption("retention", "seconds clipboard events and stored objects are kept", &Config::retention),
        numberOption(
            "cleanup_interval", "seconds between removals of expired events and objects", &Config::cleanupInterval),
        textOption("objects_dir",
                   "folder of the embedded object store; default: \"objects\" in the data folder",
                   &Config::objectsDir),
        textOption(
            "s3_bucket", "bucket name of the embedded object store (path-style: /BUCKET/KEY)", &Config::s3Bucket),
        textOption("s3_region", "region clients sign object requests for", &Config::s3Region),
        textOption("s3_access_key",
                   "access key id of the object store; default: generated into the data folder",
                   &Config::s3AccessKey),
        textOption("s3_secret_key", "secret access key of the object store", &Config::s3SecretKey),
        numberOption("object_size_limit", "largest stored object in bytes", &Config::objectSizeLimit),
        textOption("manifest_file", "update manifest served at /manifest.json", &Config::manifestFile),
    };
    return options;
}

void applyConfigFile(Config &config, const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read configuration file " + path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Everything from the first "#" on is dropped, even inside a value, and blank or
        // comment-only lines are skipped.
        const std::string content = trimmed(line.substr(0, line.find('#')));
        if (content.empty())
            continue;
        // Only the first "=" splits the line, so a value may itself contain "=", and both sides
        // are trimmed.
        const auto eq = content.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error(path + ":" + std::to_string(number) + ": expected \"name = value\"");
        // Unknown names and bad numbers are rethrown with the path and the 1-based line number in
        // front, for example "app.conf:7: threads: expected a whole number, got \"x\"".
        try {
            optionNamed(trimmed(content.substr(0, eq))).set(config, trimmed(content.substr(eq + 1)));
        } catch (const std::runtime_error &error) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + error.what());
        }
    }
}

// Asks getenv for each option's variable and applies those that are present. getenv is passed in,
// so the caller decides where values come from, and a variable that is present but empty is still
// applied.
void applyEnvironment(Config &config, const std::function<std::optional<std::string>(const std::string &)> &getenv)
{
    for (const ConfigOption &option : configOptions())
        if (const auto value = getenv(option.environmentVariable()))
            option.set(config, *value);
}

CommandLine parseCommandLine(const std::vector<std::string> &arguments,
                             const std::function<std::optional<std::string>(const std::string &)> &getenv)
{
    CommandLine result;
    // Options are collected as (option, value) pairs instead of being applied at once, because the
    // file named by --config and the environment must be applied first and then be overwritten by
    // these.
    std::vector<std::pair<const ConfigOption *, std::string>> given;
    // The environment can name the configuration file, and a --config argument replaces that name.
    std::optional<std::string> configFile = getenv("TANDRIL_SERVER_CONFIG");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            result.help = true;
            continue;
        }
        std::optional<std::string> value;
        // "--name=value" is split into flag and value. An argument that does not start with "--"
        // keeps any "=" and then matches no flag.
        if (const auto eq = argument.find('='); eq != std::string::npos && argument.rfind("--", 0) == 0) {
            value = argument.substr(eq + 1);
            argument.resize(eq);
        }
        // Uses the inline value if there is one. Otherwise it consumes the next argument and
        // advances i so that argument is not read as an option; "--threads" given as the last
        // argument throws.
        auto takeValue = [&]() {
            if (value)
                return *value;
            if (i + 1 >= arguments.size())
                throw std::runtime_error(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--config") {
            configFile = takeValue();
            continue;
        }
        const ConfigOption *match = nullptr;
        for (const ConfigOption &option : configOptions())
            if (option.flag() == argument)
                match = &option;
        if (!match)
            throw std::runtime_error("unknown option " + argument + " (see --help)");
        given.emplace_back(match, takeValue());
    }
    if (configFile)
        applyConfigFile(result.config, *configFile);
    applyEnvironment(result.config, getenv);
    // Command-line values are applied last, in the order given, so a repeated flag keeps its last
    // value.
    for (const auto &[option, value] : given)
        option->set(result.config, value);
    return result;
}

std::string helpText()
{
    std::ostringstream out;
    out << "Usage: tandril-server --data-dir DIR [--listen HOST:PORT] [--config FILE] [options]\n\n"
        << "The backend of Tandril: accounts, devices, teams and clipboard sync over HTTPS.\n"
        << "With only --data-dir it keeps everything in DIR: an SQLite database, a self-signed\n"
        << "certificate, generated secrets (owner-only file) and a mail outbox to read reset codes from.\n\n"
        << "Options (file name = value; later sources win: file, environment, command line):\n"
        << "  --config FILE  (TANDRIL_SERVER_CONFIG)\n      configuration file of \"name = value\" lines\n"
        << "  --help\n      this text\n";
    // Each option shows its flag, its environment variable and its file name, all derived from one
    // table entry.
    for (const ConfigOption &option : configOptions())
        out << "  " << option.flag() << " VALUE  (" << option.environmentVariable() << ", file: " << option.name
            << ")\n      " << option.help << "\n";
    return out.str();
}

} // namespace tandril::server
