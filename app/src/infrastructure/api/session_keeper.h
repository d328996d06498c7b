#pragma once

#include "infrastructure/api/app_lifecycle.h"
#include "infrastructure/api/refresh_outcome.h"
#include "infrastructure/async/shared_result.h"
#include "infrastructure/time/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tandril {

class HttpTransport;
class SettingsStore;

// Keeps the bearer-token session alive: decides when the access token needs a refresh, runs one refresh at a
// time for every caller with a bounded retry, ticks every 60 seconds and on resume, and ends the session once
// when the backend rejects the refresh token. Tokens are never held here; they are read from the settings store
// each time.
class SessionKeeper : public QObject
{
    Q_OBJECT
public:
    using AccessToken = std::optional<QString>;

    // lifecycle may be null (no resume notifications, e.g. without a GUI).
    SessionKeeper(SettingsStore &settings,
                  HttpTransport &plainClient,
                  Clock &clock,
                  AppLifecycle *lifecycle,
                  QObject *parent = nullptr);
    ~SessionKeeper() override;

    // The access token to use: the stored one while it is fresh, otherwise a refreshed one; none when there is
    // no session to keep or the refresh did not succeed.
    QCoro::Task<AccessToken> ensureFreshAccessToken();

    // Starts (or restarts) the 60-second keeper, watches for resumes, and checks the token once at once.
    void startSessionKeeper();
    // After a sign-in: the session may end again, and the keeper runs.
    void resetSessionGate();

    // Called once each time the session ends.
    void setOnSessionEnded(std::function<void()> onSessionEnded) { m_onSessionEnded = std::move(onSessionEnded); }

    // One refresh shared by every caller that arrives while it runs.
    QCoro::Task<AccessToken> _refreshOnce();

    bool isSessionEnded() const { return m_sessionEnded; }
    bool isRefreshing() const { return m_inFlightRefresh != nullptr; }
    bool isKeeperRunning() const { return m_keeperTimer != nullptr; }

private:
    using PendingRefresh = SharedResult<AccessToken>;

    QCoro::Task<> runRefresh(std::shared_ptr<PendingRefresh> pending);
    QCoro::Task<AccessToken> _tryRefresh();
    QCoro::Task<std::pair<RefreshOutcome, AccessToken>> _refreshRequest(QString refreshToken);
    void storeRefreshedTokens(const QString &accessToken, const QString &refreshToken);
    void _endSession();
    void _startKeeperTimer();
    void checkWithoutWaiting();
    void onLifecycleStateChanged(AppLifecycle::State state);
    std::optional<QString> readSetting(const QString &key);

    SettingsStore &m_settings;
    HttpTransport &m_plainClient;
    Clock &m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    bool m_watchingLifecycle = false;

    std::shared_ptr<PendingRefresh> m_inFlightRefresh;
    bool m_sessionEnded = false;
    std::optional<QDateTime> m_lastProactiveAttempt;
    std::unique_ptr<PeriodicTimer> m_keeperTimer;
    std::function<void()> m_onSessionEnded;
};

} // namespace tandril
