#pragma once

#include "application/diagnostics_log.h"
#include "application/sync_state.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tandril {

class Clock;
class MosswickApiService;
class PeriodicTimer;
class SettingsStore;
class SyncCore;

// The sync engine. While sync is on it runs a tick every 5 seconds: post this device's queued sync events (last
// to first), post the queued meta events, then fetch the backend's events since the core's watermark and hand
// them to the core. When catching up has failed for 45 seconds it makes the core reconnect and starts over from
// sequence 0, at most once a minute.
//
// A tick never starts while another runs: a tick due meanwhile (a timer firing, a setEnabled(true)) is remembered
// and runs once as soon as the running one finishes, if sync is still on then. So one pending payload is never
// posted twice at the same time.
class SyncNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds tickPeriod{5};
    static constexpr int maxPagesPerCatchUp = 100;
    static constexpr int staleAfterSeconds = 45;
    static constexpr int staleRecoveryEverySeconds = 60;

    // Receives each "[SYNC_DBG] " line; the default prints it to the debug console.
    using DebugSink = std::function<void(const QString &line)>;

    SyncNotifier(SyncCore &core,
                 SettingsStore &settings,
                 MosswickApiService &api,
                 Clock &clock,
                 DiagnosticsLog &diagnostics = DiagnosticsLog::instance(),
                 DebugSink debug = {},
                 QObject *parent = nullptr);
    ~SyncNotifier() override;

    const SyncState &state() const { return m_state; }

    // Switches sync on (restarting the timer, scheduling a full resync and ticking at once) or off; then reads the
    // core's status. A failure becomes the state's error.
    QCoro::Task<> setEnabled(bool enabled);
    // Reads the core's status into the state.
    QCoro::Task<> refresh();
    // Stops the timer; a running tick finishes.
    void dispose();

    bool isTimerRunning() const { return m_timer != nullptr; }
    bool isTickRunning() const { return m_tickRunning; }
    bool isFullResyncPending() const { return m_fullResyncPending; }

Q_SIGNALS:
    // Emitted once after each replacement of the state.
    void stateChanged();
    // Emitted when a tick has run to its end (also when it ended with a failure).
    void tickFinished();

private:
    void setState(SyncState next);
    void startTick();
    QCoro::Task<> runTicks();
    QCoro::Task<> _tick();
    QCoro::Task<> _uploadPending();
    QCoro::Task<> _uploadMetaEvents();
    QCoro::Task<> _pullRemote();
    void _maybeRecoverStale();
    void requestFullResync();
    void diagnostics(const QString &message);
    void debug(const QString &message);

    SyncCore &m_core;
    SettingsStore &m_settings;
    MosswickApiService &m_api;
    Clock &m_clock;
    DiagnosticsLog &m_diagnostics;
    DebugSink m_debug;

    SyncState m_state;
    std::unique_ptr<PeriodicTimer> m_timer;
    bool m_fullResyncPending = true;
    // Counts requests for a full resync, so a catch-up clears only the request it served.
    quint64 m_fullResyncRequests = 0;
    QDateTime m_lastCatchUpAt;
    std::optional<QDateTime> m_lastStaleRecoveryAt;
    bool m_tickRunning = false;
    bool m_tickDue = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace tandril
