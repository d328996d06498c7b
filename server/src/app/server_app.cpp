#include "app/server_app.h"

#include "accounts/access_tokens.h"
#include "accounts/account_service.h"
#include "accounts/password_hasher.h"
#include "accounts/rate_limiter.h"
#include "accounts/secrets.h"
#include "api/routes.h"
#include "devices/device_service.h"
#include "http/metrics.h"
#include "http/router.h"
#include "mail/outbox_mailer.h"
#include "mail/smtp_mailer.h"
#include "net/https_server.h"
#include "store/database.h"
#include "teams/team_service.h"

#include <sodium.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace tandril::server {
namespace {

PasswordHasher hasherFor(const std::string &cost)
{
    if (cost == "interactive")
        return PasswordHasher(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    if (cost == "moderate")
        return PasswordHasher(crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE);
    if (cost == "sensitive")
        return PasswordHasher(crypto_pwhash_OPSLIMIT_SENSITIVE, crypto_pwhash_MEMLIMIT_SENSITIVE);
    if (cost == "minimum")
        return PasswordHasher(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    throw std::runtime_error("password_hash_cost: unknown cost \"" + cost + "\"");
}

HttpsSettings httpsSettingsFor(const Config &config)
{
    HttpsSettings settings;
    const auto colon = config.listen.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("listen: expected HOST:PORT, got \"" + config.listen + "\"");
    settings.host = config.listen.substr(0, colon);
    if (settings.host.size() >= 2 && settings.host.front() == '[' && settings.host.back() == ']')
        settings.host = settings.host.substr(1, settings.host.size() - 2);
    const std::string port = config.listen.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535)
        throw std::runtime_error("listen: bad port in \"" + config.listen + "\"");
    settings.port = static_cast<unsigned short>(std::stoi(port));
    settings.certificateFile = config.tlsCert;
    settings.privateKeyFile = config.tlsKey;
    settings.bodyLimit = static_cast<std::size_t>(config.bodyLimit);
    settings.readTimeout = std::chrono::seconds(config.readTimeout);
    settings.shutdownGrace = std::chrono::seconds(config.shutdownGrace);
    settings.threads =
        config.threads > 0 ? config.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return settings;
}

AccountSettings accountSettingsFor(const Config &config)
{
    AccountSettings settings;
    settings.refreshTokenLifetime = config.refreshTokenLifetime;
    settings.loginPerAccount = {config.loginLimitPerAccount, config.loginLimitWindow};
    settings.loginPerAddress = {config.loginLimitPerAddress, config.loginLimitWindow};
    settings.resetPerAccount = {config.resetLimitPerAccount, config.resetLimitWindow};
    settings.resetPerAddress = {config.resetLimitPerAddress, config.resetLimitWindow};
    return settings;
}

// Separate keys for separate purposes, all from the one configured secret.
std::string derivedKey(const std::string &secret, const std::string &purpose)
{
    return secrets::hmacSha256(secret, purpose);
}

} // namespace

struct ServerApp::Parts
{
    LogSink log;
    std::unique_ptr<Database> db;
    PasswordHasher hasher;
    AccessTokens tokens;
    RateLimiter limiter;
    std::unique_ptr<Mailer> mailer;
    AccountService accounts;
    DeviceService devices;
    TeamService teams;
    Metrics metrics;
    Router router;
    HttpsServer https;

    Parts(const Config &config,
          const Clock &clock,
          LogSink sink,
          std::unique_ptr<Database> database,
          std::unique_ptr<Mailer> mail)
        : log(std::move(sink)), db(std::move(database)), hasher(hasherFor(config.passwordHashCost)),
          tokens(derivedKey(config.tokenSecret, "access-token"), clock, config.accessTokenLifetime), limiter(clock),
          mailer(std::move(mail)), accounts(*db,
                                            clock,
                                            hasher,
                                            tokens,
                                            limiter,
                                            *mailer,
                                            derivedKey(config.tokenSecret, "reset-code"),
                                            accountSettingsFor(config)),
          devices(*db, clock), teams(*db, clock, config.inviteLifetime),
          https(
              httpsSettingsFor(config),
              [this](const Request &request) {
                  return router.handle(request, [this](const std::string &error) { log("error: " + error); });
              },
              metrics,
              [this](const Request &request, int status, double seconds) {
                  // Method, path, status, time and peer only: no header, query or body, so no token, password
                  // or code ever reaches the log.
                  char millis[32];
                  std::snprintf(millis, sizeof millis, "%.1fms", seconds * 1000);
                  log(request.method + " " + request.path + " " + std::to_string(status) + " " + millis + " " +
                      request.remoteAddress);
              })
    {
        addAccountRoutes(router, accounts);
        addDeviceRoutes(router, accounts, devices);
        addTeamRoutes(router, accounts, teams);
        addOperationRoutes(router, *db, metrics);
    }
};

ServerApp::ServerApp(const Config &config, const Clock &clock, LogSink log)
{
    secrets::initialise();
    if (config.tokenSecret.size() < 16)
        throw std::runtime_error("token_secret must be at least 16 characters");
    auto db = openDatabase(config.databaseUrl);
    std::unique_ptr<Mailer> mailer;
    if (!config.smtpUrl.empty())
        mailer = std::make_unique<SmtpMailer>(
            SmtpSettings{config.smtpUrl, config.smtpUser, config.smtpPassword, config.smtpFrom}, log);
    else
        mailer = std::make_unique<OutboxMailer>(config.mailOutbox);
    m_parts = std::make_unique<Parts>(config, clock, std::move(log), std::move(db), std::move(mailer));
}

ServerApp::~ServerApp()
{
    stop();
}

std::string ServerApp::start()
{
    return m_parts->https.start();
}

void ServerApp::stop()
{
    m_parts->https.stop();
}

void logToStandardError(const std::string &line)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
}

} // namespace tandril::server
