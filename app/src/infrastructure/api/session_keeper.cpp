/*
 * Keeps the bearer-token session alive from the settings store. ensureFreshAccessToken returns the
 * stored token while it has more than five minutes left; otherwise it goes through _refreshOnce,
 * where a single runRefresh coroutine serves every waiting caller. _tryRefresh posts the refresh
 * token up to four times, storing new tokens on success and ending the session on a rejection. A
 * 60-second periodic timer and resume notifications run the same check without awaiting it.
 * m_sessionEnded keeps the end-of-session work from running twice until a refresh succeeds or
 * resetSessionGate clears it.
 */
#include "infrastructure/api/session_keeper.h"

#include "infrastructure/api/http_transport.h"
#include "infrastructure/api/json_body.h"
#include "infrastructure/api/jwt_expiry.h"
#include "infrastructure/settings/settings_store.h"

#include <QJsonObject>

#include <array>

namespace tandril {

namespace {

const QString accessTokenKey = QStringLiteral("mw_access_token");
const QString refreshTokenKey = QStringLiteral("mw_refresh_token");
// Receives the same value as accessTokenKey on every store and every clear.
const QString coreAccessTokenKey = QStringLiteral("access_token");

constexpr qint64 freshnessMarginSeconds = 5 * 60;
// Minimum spacing between refreshes started for a token whose expiry cannot be read.
constexpr qint64 unreadableExpiryThrottleSeconds = 2 * 60;
constexpr std::chrono::seconds keeperPeriod{60};
constexpr std::array<std::chrono::milliseconds, 3> waitsBetweenAttempts{
    std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(10)};
// Three waits between tries means four tries in all.
constexpr int refreshAttempts = int(waitsBetweenAttempts.size()) + 1;

bool isPresent(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

} // namespace

SessionKeeper::SessionKeeper(
    SettingsStore &settings, HttpTransport &plainClient, Clock &clock, AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent), m_settings(settings), m_plainClient(plainClient), m_clock(clock), m_lifecycle(lifecycle)
{}

SessionKeeper::~SessionKeeper() = default;

// A missing key reads as "" while a store that throws reads as none, so callers can tell an empty
// setting from an unreadable one.
std::optional<QString> SessionKeeper::readSetting(const QString &key)
{
    try {
        return m_settings.get(key).value_or(QString());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<SessionKeeper::AccessToken> SessionKeeper::ensureFreshAccessToken()
{
    const auto accessToken = readSetting(accessTokenKey);
    const auto refreshToken = readSetting(refreshTokenKey);
    // An empty stored access token still goes on when a refresh token exists; its expiry simply
    // cannot be read.
    if (!accessToken || !isPresent(refreshToken))
        co_return std::nullopt;

    const QDateTime now = m_clock.now();
    const auto expiry = _jwtExpiry(*accessToken);
    // Example: expiry 6 minutes away is 360000 ms, above the 300000 ms margin, so the token is
    // returned; at 4 minutes away a refresh starts.
    if (expiry && now.msecsTo(*expiry) > freshnessMarginSeconds * 1000)
        co_return *accessToken;
    // With no readable expiry, at most one refresh starts per two minutes. A check 90 seconds
    // after the last attempt returns the stored token unchanged.
    if (!expiry && m_lastProactiveAttempt &&
        m_lastProactiveAttempt->msecsTo(now) < unreadableExpiryThrottleSeconds * 1000)
        co_return *accessToken;

    // Recorded for every refresh started here, including those for a readable but near expiry.
    m_lastProactiveAttempt = now;
    co_return co_await _refreshOnce();
}

QCoro::Task<SessionKeeper::AccessToken> SessionKeeper::_refreshOnce()
{
    std::shared_ptr<PendingRefresh> pending = m_inFlightRefresh;
    // Only the first caller creates the shared result and starts runRefresh; callers that arrive
    // while it is in flight find m_inFlightRefresh set and just wait on it.
    if (!pending) {
        pending = std::make_shared<PendingRefresh>();
        m_inFlightRefresh = pending;
        auto running = runRefresh(pending);
    }
    co_return co_await pending->wait();
}

QCoro::Task<> SessionKeeper::runRefresh(std::shared_ptr<PendingRefresh> pending)
{
    AccessToken token;
    // Any exception becomes none, so the waiters are always released.
    try {
        token = co_await _tryRefresh();
    } catch (const std::exception &) {
        token = std::nullopt;
    }
    // The slot is cleared before the result is set, so a caller arriving after this point starts a
    // new refresh rather than reusing a finished one.
    if (m_inFlightRefresh == pending)
        m_inFlightRefresh.reset();
    pending->set(token);
}

QCoro::Task<SessionKeeper::AccessToken> SessionKeeper::_tryRefresh()
{
    // Read afresh on each run rather than taken from the caller.
    auto refreshToken = readSetting(refreshTokenKey);
    if (!isPresent(refreshToken))
        co_return std::nullopt;

    for (int attempt = 0; attempt < refreshAttempts; ++attempt) {
        const auto [outcome, accessToken] = co_await _refreshRequest(*refreshToken);
        switch (outcome) {
        // A rejection ends the session at once, with no further tries.
        case RefreshOutcome::rejected:
            _endSession();
            co_return std::nullopt;
        case RefreshOutcome::ok:
            // A success reopens the gate so a later rejection can end the session again.
            m_sessionEnded = false;
            co_return accessToken;
        case RefreshOutcome::transient:
            break;
        }
        // No wait follows the last try. The four tries start at about 0, 2, 7 and 17 seconds, plus
        // the time each request takes.
        if (attempt == refreshAttempts - 1)
            break;
        co_await m_clock.sleep(waitsBetweenAttempts[std::size_t(attempt)]);
        // Another part of the program may have stored a newer refresh token meanwhile.
        if (const auto stored = readSetting(refreshTokenKey); isPresent(stored))
            refreshToken = stored;
    }
    co_return std::nullopt;
}

// Sends through the plain transport with AcceptAll, so 401 and 403 come back as answers to
// classify and a refresh cannot itself trigger a refresh. A thrown send failure counts as
// transient.
QCoro::Task<std::pair<RefreshOutcome, SessionKeeper::AccessToken>> SessionKeeper::_refreshRequest(QString refreshToken)
{
    HttpRequest request{.method = "POST",
                        .path = QStringLiteral("/api/v1/auth/refresh"),
                        .body = OrderedJsonObject().add(QStringLiteral("refresh_token"), refreshToken).toJson()};
    HttpResponse response;
    try {
        response = co_await m_plainClient.send(std::move(request), HttpTransport::StatusPolicy::AcceptAll);
    } catch (const std::exception &) {
        co_return std::pair{RefreshOutcome::transient, AccessToken()};
    }

    const RefreshOutcome outcome = classifyRefreshResponse(response.status, response.body);
    if (outcome != RefreshOutcome::ok)
        co_return std::pair{outcome, AccessToken()};

    // classifyRefreshResponse has already checked that this is an object with both tokens as
    // non-empty texts.
    const QJsonObject body = response.body.toObject();
    const QString accessToken = body.value(QStringLiteral("access_token")).toString();
    // The tokens are stored before the caller gets the access token, so the next readSetting sees
    // the new pair.
    storeRefreshedTokens(accessToken, body.value(QStringLiteral("refresh_token")).toString());
    co_return std::pair{RefreshOutcome::ok, AccessToken(accessToken)};
}

void SessionKeeper::storeRefreshedTokens(const QString &accessToken, const QString &refreshToken)
{
    try {
        m_settings.set(accessTokenKey, accessToken);
        m_settings.set(refreshTokenKey, refreshToken);
        m_settings.set(coreAccessTokenKey, accessToken);
    } catch (const std::exception &) {
        // The later writes are skipped; the new access token is still used for this call.
    }
}

void SessionKeeper::_endSession()
{
    // Guards against a second rejection re-running the clearing and the callback.
    if (m_sessionEnded)
        return;
    m_sessionEnded = true;
    // Drops the keeper timer, so isKeeperRunning reports false until resetSessionGate or
    // startSessionKeeper runs.
    m_keeperTimer.reset();
    try {
        // Empty values make later checks return none, because the refresh token is then not
        // present.
        m_settings.set(accessTokenKey, QString());
        m_settings.set(refreshTokenKey, QString());
        m_settings.set(coreAccessTokenKey, QString());
    } catch (const std::exception &) {
        // The later keys stay as they are.
    }
    // Runs after the tokens are cleared, so the callback already sees the ended session in the
    // store.
    if (m_onSessionEnded)
        m_onSessionEnded();
}

void SessionKeeper::_startKeeperTimer()
{
    // The old timer is released before the new one is made, so restarting never leaves two
    // keepers.
    m_keeperTimer.reset();
    m_keeperTimer = m_clock.startPeriodic(keeperPeriod, [this] { checkWithoutWaiting(); });
}

void SessionKeeper::checkWithoutWaiting()
{
    // The task is not awaited. Its result is discarded, and failures inside the refresh have
    // already been turned into none.
    auto check = ensureFreshAccessToken();
}

void SessionKeeper::startSessionKeeper()
{
    _startKeeperTimer();
    // Connects only once, however often the keeper is started. A null or destroyed lifecycle is
    // skipped.
    if (!m_watchingLifecycle && m_lifecycle) {
        connect(m_lifecycle, &AppLifecycle::stateChanged, this, &SessionKeeper::onLifecycleStateChanged);
        m_watchingLifecycle = true;
    }
    checkWithoutWaiting();
}

void SessionKeeper::onLifecycleStateChanged(AppLifecycle::State state)
{
    // Only a resume triggers a check; other state changes are ignored.
    if (state == AppLifecycle::State::resumed)
        checkWithoutWaiting();
}

void SessionKeeper::resetSessionGate()
{
    // Unlike startSessionKeeper, this makes no immediate check; the first tick comes from the
    // restarted timer.
    m_sessionEnded = false;
    _startKeeperTimer();
}

} // namespace tandril
