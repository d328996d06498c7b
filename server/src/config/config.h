#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tandril::server {

// Everything the server can be told. Later sources win: built-in defaults, the configuration file, environment
// variables, then the command line.
struct Config
{
    std::string dataDir;
    std::string listen = "127.0.0.1:8443";
    std::string databaseUrl; // empty: SQLite file in the data folder
    int databaseConnections = 4;
    int databaseExclusive = 1; // SQLite: 1 when only this server opens the file
    std::string tlsCert;       // empty: generated into the data folder
    std::string tlsKey;
    std::string tokenSecret; // empty: generated into the data folder's secrets file
    std::int64_t accessTokenLifetime = 900;
    std::int64_t refreshTokenLifetime = 30 * 24 * 3600;
    std::string passwordHashCost = "interactive";
    std::int64_t bodyLimit = 1 << 20;
    std::int64_t readTimeout = 30;
    std::int64_t shutdownGrace = 10;
    int threads = 0;     // 0: one per processor
    std::string smtpUrl; // empty: mail goes to the outbox file
    std::string smtpUser;
    std::string smtpPassword;
    std::string smtpFrom = "tandril@localhost";
    std::string mailOutbox; // empty: "mail-outbox.txt" in the data folder
    int loginLimitPerAccount = 10;
    int loginLimitPerAddress = 50;
    std::int64_t loginLimitWindow = 300;
    int resetLimitPerAccount = 5;
    int resetLimitPerAddress = 20;
    std::int64_t resetLimitWindow = 3600;
    std::int64_t inviteLifetime = 0; // seconds; 0: invite codes do not expire
    std::int64_t eventSizeLimit = 4 << 20;
    std::int64_t socketQueueLimit = 256;
    std::int64_t socketIdleTimeout = 60;
    std::int64_t retention = 7 * 24 * 3600;
    std::int64_t cleanupInterval = 3600;
    std::string objectsDir; // empty: "objects" in the data folder; no data folder: no object store
    std::string s3Bucket = "tandril";
    std::string s3Region = "us-east-1";
    std::string s3AccessKey; // empty: generated into the data folder's secrets file
    std::string s3SecretKey;
    std::int64_t objectSizeLimit = 64 << 20;
    std::string manifestFile; // served at /manifest.json; empty: none
};

struct ConfigOption
{
    std::string
        name; // as in the file; the command line uses "--" and dashes, the environment "TANDRIL_SERVER_" and capitals
    std::string help;
    std::function<void(Config &, const std::string &)> set;

    std::string flag() const;
    std::string environmentVariable() const;
};

const std::vector<ConfigOption> &configOptions();

// Reads "name = value" lines ("#" starts a comment). Throws std::runtime_error naming the line at fault.
void applyConfigFile(Config &config, const std::string &path);
void applyEnvironment(Config &config, const std::function<std::optional<std::string>(const std::string &)> &getenv);

struct CommandLine
{
    Config config;
    bool help = false;
};

// The whole set-up: defaults, the file of "--config", the environment, then the other command-line options.
CommandLine parseCommandLine(const std::vector<std::string> &arguments,
                             const std::function<std::optional<std::string>(const std::string &)> &getenv);

std::string helpText();

} // namespace tandril::server
