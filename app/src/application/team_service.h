#pragma once

#include "application/team_state.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace tandril {

class ClipboardNotifier;
class SettingsStore;
class SyncNotifier;
class TeamApiService;

// The teams the screens watch. Loads the user's teams, creates, joins, leaves and deletes them, remembers every
// team name ever seen ("team_name_cache") so that items of a former team keep their label, and switches a team
// it created or joined on for sync at once.
class TeamNotifier : public QObject
{
    Q_OBJECT
public:
    // The clipboard history and sync holders are reached through these on use, as the provider container hands
    // them out.
    using ClipboardAccess = std::function<ClipboardNotifier &()>;
    using SyncAccess = std::function<SyncNotifier &()>;

    // Reads the name cache and starts restoring the active group and loading the teams, without waiting.
    TeamNotifier(TeamApiService &api,
                 SettingsStore &settings,
                 ClipboardAccess clipboard,
                 SyncAccess sync,
                 QObject *parent = nullptr);
    ~TeamNotifier() override;

    const TeamState &state() const { return m_state; }

    // Never raises: a failure leaves an empty team list and no error.
    QCoro::Task<> loadTeams();
    // These raise the failure of any step after storing its text in the state's error.
    QCoro::Task<> createTeam(QString name, std::optional<QString> description = std::nullopt);
    QCoro::Task<> joinTeam(QString code);
    QCoro::Task<> leaveTeam(QString id);
    QCoro::Task<> deleteTeam(QString id);
    // Makes Personal the active group.
    void setActiveGroup();

    // After this the holder changes its state no more.
    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

    TeamNames _readNameCache();
    TeamNames _mergeNameCache(const QList<TeamModel> &teams);

Q_SIGNALS:
    // Emitted once after each replacement of the state.
    void stateChanged();

private:
    void setState(TeamState next);
    QCoro::Task<> _init();
    QCoro::Task<> _enableTeamByDefault(QString id);
    QCoro::Task<> addTeam(std::function<QCoro::Task<TeamModel>()> backendCall);
    QCoro::Task<> removeTeam(QString id, std::function<QCoro::Task<>()> backendCall);
    void fail(std::exception_ptr failure);

    TeamApiService &m_api;
    SettingsStore &m_settings;
    ClipboardAccess m_clipboard;
    SyncAccess m_sync;
    TeamState m_state;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace tandril
