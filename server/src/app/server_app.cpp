/*
 * Builds the whole server from a Config. ServerApp's constructor initialises libsodium, checks the
 * token secret, opens the database and picks an SMTP or outbox mailer, then hands these to Parts.
 * Parts constructs the services in member order and connects the HTTPS server to the object API,
 * the router, metrics and an access log. start launches the optional PostgreSQL listener, the
 * housekeeping thread and then HTTPS. stop takes HTTPS down first, then housekeeping and the
 * listener.
 */
#include "app/server_app.h"

#include "accounts/access_tokens.h"
#include "accounts/account_service.h"
#include "accounts/password_hasher.h"
#include "accounts/rate_limiter.h"
#include "accounts/secrets.h"
#include "api/routes.h"
#include "devices/device_service.h"
#include "events/event_service.h"
#include "http/metrics.h"
#include "http/router.h"
#include "mail/outbox_mailer.h"
#include "mail/smtp_mailer.h"
#include "net/https_server.h"
#include "objects/object_api.h"
#include "objects/object_store.h"
#include "push/device_socket.h"
#include "push/postgres_listener.h"
#include "push/push_hub.h"
#include "push/push_router.h"
#include "store/database.h"
#include "teams/team_service.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace tandril::server {
namespace {

// Maps a cost name onto libsodium's paired opslimit and memlimit constants; any other name stops
// startup with an error.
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
    // rfind keeps an IPv6 literal's inner colons in the host: "[::1]:8443" splits into host
    // "[::1]" and port "8443", and the brackets are then stripped to give "::1".
    const auto colon = config.listen.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("listen: expected HOST:PORT, got \"" + config.listen + "\"");
    settings.host = config.listen.substr(0, colon);
    if (settings.host.size() >= 2 && settings.host.front() == '[' && settings.host.back() == ']')
        settings.host = settings.host.substr(1, settings.host.size() - 2);
    const std::string port = config.listen.substr(colon + 1);
    // Allowing at most five digits keeps std::stoi from overflowing before the range check:
    // "70000" passes the digit test but fails against 65535.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535)
        throw std::runtime_error("listen: bad port in \"" + config.listen + "\"");
    settings.port = static_cast<unsigned short>(std::stoi(port));
    settings.certificateFile = config.tlsCert;
    settings.privateKeyFile = config.tlsKey;
    settings.bodyLimit = static_cast<std::size_t>(config.bodyLimit);
    // An event's JSON escaping can nearly double its size; the event's own limit is checked after parsing.
    settings.largerBodies.emplace_back("/api/v1/clipboard/events",
                                       std::max<std::size_t>(settings.bodyLimit, 2 * config.eventSizeLimit));
    settings.readTimeout = std::chrono::seconds(config.readTimeout);
    settings.shutdownGrace = std::chrono::seconds(config.shutdownGrace);
    if (!config.objectsDir.empty())
        settings.largerBodies.emplace_back(
            "/" + config.s3Bucket + "/", static_cast<std::size_t>(std::max(config.objectSizeLimit, config.bodyLimit)));
    // Floors whatever the config says: at least one queued socket message, and an idle timeout of
    // at least two seconds.
    settings.socketQueueLimit = static_cast<std::size_t>(std::max<std::int64_t>(1, config.socketQueueLimit));
    // front() is always the events route, because it is emplaced before the optional objects
    // route. A socket message may therefore be as large as an event upload.
    settings.socketMessageLimit = settings.largerBodies.front().second;
    settings.socketIdleTimeout = std::chrono::seconds(std::max<std::int64_t>(2, config.socketIdleTimeout));
    // hardware_concurrency may report 0, so at least one thread is used when none is configured.
    settings.threads =
        config.threads > 0 ? config.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return settings;
}

AccountSettings accountSettingsFor(const Config &config)
{
    AccountSettings settings;
    settings.refreshTokenLifetime = config.refreshTokenLifetime;
    // Per-account and per-address limits of one kind share that kind's window length.
    settings.loginPerAccount = {config.loginLimitPerAccount, config.loginLimitWindow};
    settings.loginPerAddress = {config.loginLimitPerAddress, config.loginLimitWindow};
    settings.resetPerAccount = {config.resetLimitPerAccount, config.resetLimitWindow};
    settings.resetPerAddress = {config.resetLimitPerAddress, config.resetLimitWindow};
    return settings;
}

// Separate keys for separate purposes, all from the one configured secret.
std::string derivedKey(const std::string &secret, const std::string &purpose)
{
    // HMAC keyed by the secret over the purpose name gives each purpose a distinct 32-byte key.
    return secrets::hmacSha256(secret, purpose);
}

// Instances on one PostgreSQL database and schema share a channel; other schemas (other deployments) do not.
std::string pushChannelOf(Database &db)
{
    // Only PostgreSQL gets a channel; the empty result tells the constructor to run without a
    // listener.
    if (db.dialect() != "postgresql")
        return {};
    std::string schema;
    // For example, the schema public gives the channel tandril_push.public.
    db.read([&](Sql &sql) { schema = sql.one("SELECT current_schema()")->text(0); });
    return "tandril_push." + schema;
}

} // namespace

// Declaration order is construction order. accounts needs hasher, tokens, limiter and mailer above
// it, and https comes last so that the router, object API and metrics its callbacks use exist
// first. Destruction runs the other way, removing https before the rest.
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
    EventService events;
    PushHub hub;
    PushRouter push;
    std::unique_ptr<PostgresListener> listener;
    // Only a reference is kept, so the Clock passed to ServerApp must outlive it.
    const Clock &clock;
    std::int64_t retention;
    std::int64_t cleanupInterval;
    // Seconds between checks for sockets whose sign-in has ended.
    static constexpr std::int64_t socketCheckInterval = 15;
    std::mutex cleanupMutex;
    std::condition_variable cleanupWake;
    bool cleanupStop = false;
    std::thread cleanupThread;
    std::unique_ptr<ObjectStore> objectStore;
    std::unique_ptr<ObjectApi> objects;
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
          events(*db, clock, static_cast<std::size_t>(config.eventSizeLimit)),
          push(*db, events, hub, pushChannelOf(*db)), clock(clock), retention(config.retention),
          cleanupInterval(std::max<std::int64_t>(1, config.cleanupInterval)),
          https(
              httpsSettingsFor(config),
              [this](const Request &request) {
                  // Object requests are tried before the router; objects stays null when no
                  // objects directory is configured, and then everything goes to the router.
                  if (objects && objects->owns(request))
                      return objects->handle(request);
                  return router.handle(request, [this](const std::string &error) { log("error: " + error); });
              },
              metrics,
              [this](const Request &request, int status, double seconds) {
                  // Method, path, status, time and peer only: no header, query or body, so no token, password
                  // or code ever reaches the log.
                  char millis[32];
                  const auto end =
                      std::to_chars(millis, millis + sizeof millis, seconds * 1000, std::chars_format::fixed, 1).ptr;
                  std::string line;
                  line.reserve(request.path.size() + 64);
                  line.append(request.method).append(" ").append(request.path).append(" ");
                  line.append(std::to_string(status)).append(" ").append(millis, end).append("ms ");
                  line.append(request.remoteAddress);
                  log(line);
              })
    {
        addAccountRoutes(router, accounts);
        addDeviceRoutes(router, accounts, devices);
        addTeamRoutes(router, accounts, teams);
        addEventRoutes(router, accounts, events);
        // The object store and its API exist only with an objects directory; their requests bypass
        // the router through the check in the request callback.
        if (!config.objectsDir.empty()) {
            objectStore = std::make_unique<ObjectStore>(config.objectsDir);
            objects =
                std::make_unique<ObjectApi>(*objectStore,
                                            S3Credentials{config.s3AccessKey, config.s3SecretKey, config.s3Region},
                                            config.s3Bucket,
                                            clock,
                                            config.retention);
        }
        addManifestRoute(router, config.manifestFile);
        addOperationRoutes(router, *db, metrics);
        // push is built from events, so it can be given to events as its sink only after both
        // exist.
        events.setSink(&push);
        https.setSocketOpener(deviceSocketOpener(accounts, hub, events, push));
        const std::string channel = pushChannelOf(*db);
        // Notices on the shared channel are passed to push.deliverNotice; without PostgreSQL no
        // listener is made.
        if (!channel.empty())
            listener = std::make_unique<PostgresListener>(
                config.databaseUrl, channel, [this](const std::string &notice) { push.deliverNotice(notice); }, log);
    }

    void removeExpired()
    {
        // Cutoff is now minus retention: with now 1,000,000 and retention 86,400, items stored
        // before 913,600 are removed.
        const std::int64_t removed = events.removeStoredBefore(clock.now() - retention);
        const std::int64_t objectsRemoved = objectStore ? objectStore->removeStoredBefore(clock.now() - retention) : 0;
        if (removed > 0 || objectsRemoved > 0)
            log("cleanup: removed " + std::to_string(removed) + " expired events and " +
                std::to_string(objectsRemoved) + " expired objects");
    }

    std::size_t closeSignedOutSockets()
    {
        // Counts the sockets closed because accounts.stillSignedIn rejected their caller.
        return hub.closeSignedOut([this](const Caller &caller) { return accounts.stillSignedIn(caller); });
    }

    // Housekeeping on its own thread: websockets of ended sign-ins close within socketCheckInterval, expired
    // events and objects go every cleanupInterval.
    void startCleanup()
    {
        cleanupThread = std::thread([this] {
            // Wakes at the shorter interval: with cleanupInterval 3600 it wakes every 15 seconds,
            // and with 5 it wakes every 5. The predicate is true only once stop is requested,
            // which ends the loop.
            const auto wait = std::chrono::seconds(std::min(cleanupInterval, socketCheckInterval));
            auto nextCleanup = std::chrono::steady_clock::now() + std::chrono::seconds(cleanupInterval);
            std::unique_lock lock(cleanupMutex);
            while (!cleanupWake.wait_for(lock, wait, [this] { return cleanupStop; })) {
                // The lock is released while housekeeping runs, so stopCleanup can set the flag
                // without waiting for database work; the flag is seen at the next wait.
                lock.unlock();
                housekeep(nextCleanup);
                lock.lock();
            }
        });
    }

    void housekeep(std::chrono::steady_clock::time_point &nextCleanup)
    {
        // Errors are logged instead of escaping, since an exception leaving a thread's function
        // calls std::terminate.
        try {
            if (const std::size_t closed = closeSignedOutSockets())
                log("sockets: closed " + std::to_string(closed) + " of ended sign-ins");
            if (std::chrono::steady_clock::now() >= nextCleanup) {
                // Rescheduled before removeExpired runs, so a removal that throws still waits a
                // full interval before the next try.
                nextCleanup = std::chrono::steady_clock::now() + std::chrono::seconds(cleanupInterval);
                removeExpired();
            }
        } catch (const std::exception &error) {
            log(std::string("cleanup failed: ") + error.what());
        }
    }

    void stopCleanup()
    {
        {
            std::lock_guard lock(cleanupMutex);
            cleanupStop = true;
        }
        cleanupWake.notify_all();
        // The joinable check lets stop run before start and run twice, once explicitly and once
        // from the destructor.
        if (cleanupThread.joinable())
            cleanupThread.join();
    }
};

ServerApp::ServerApp(const Config &config, const Clock &clock, LogSink log)
{
    // Must precede every other secrets call, including the key derivation that Parts performs.
    secrets::initialise();
    // Every derived key comes from this secret, so a short one is refused before anything is
    // opened.
    if (config.tokenSecret.size() < 16)
        throw std::runtime_error("token_secret must be at least 16 characters");
    auto db =
        openDatabase(config.databaseUrl, DatabaseOptions{config.databaseConnections, config.databaseExclusive != 0});
    std::unique_ptr<Mailer> mailer;
    // SMTP is used when a URL is configured; otherwise mail goes to an OutboxMailer given
    // config.mailOutbox.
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
    // The listener starts before HTTPS, so notices from other instances can already be delivered
    // once sockets connect.
    if (m_parts->listener)
        m_parts->listener->start();
    m_parts->startCleanup();
    // Returns whatever the HTTPS server's start returns.
    return m_parts->https.start();
}

void ServerApp::stop()
{
    // HTTPS stops first so no request reaches the services while housekeeping and the listener are
    // shut down.
    m_parts->https.stop();
    m_parts->stopCleanup();
    // Resetting destroys the listener, and a later call finds it null.
    m_parts->listener.reset();
}

void ServerApp::removeExpired()
{
    m_parts->removeExpired();
}

std::size_t ServerApp::closeSignedOutSockets()
{
    return m_parts->closeSignedOutSockets();
}

std::size_t ServerApp::openSockets() const
{
    // The number of sockets the push hub currently holds.
    return m_parts->hub.size();
}

} // namespace tandril::server
