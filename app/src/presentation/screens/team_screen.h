#pragma once

#include "application/team_screen_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tandril {

class ClipboardNotifier;
class ContextMenu;
class MasterSyncCard;
class SyncNotifier;
class TeamApiService;
class TeamCard;
class TeamNotifier;

// What the Sync tab works with: the team, history and sync state holders and the team endpoints.
struct TeamScreenServices
{
    TeamNotifier *teams = nullptr;
    ClipboardNotifier *history = nullptr;
    SyncNotifier *sync = nullptr;
    TeamApiService *teamApi = nullptr;
};

// The Sync tab: the master switch, Personal, one card with a switch per team, creating and joining teams and each
// team's menu (members, a new invite code, leave or delete). It holds no data of its own: what it shows is
// rebuilt from the three watched states whenever one of them changes.
class TeamScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Content
    {
        loading,
        error,
        list,
    };

    TeamScreen(TeamScreenServices services, QWidget *parent = nullptr);
    ~TeamScreen() override;

    // Reloads the teams; a failure shows as an empty list.
    QCoro::Task<> load();
    void setSyncOn(bool on);
    void setTeamOn(const TeamModel &team, bool on);
    void showTeamContextMenu(const TeamModel &team, QPoint globalPosition);
    QCoro::Task<> showMembers(TeamModel team);
    QCoro::Task<> regenerateInvite(TeamModel team);
    QCoro::Task<> leaveOrDeleteTeam(TeamModel team);
    QCoro::Task<> joinTeam();
    QCoro::Task<> createTeam();

    const TeamScreenView &view() const { return m_view; }
    Content content() const { return m_content; }
    MasterSyncCard *masterCard() const;
    TeamCard *teamCard(const QString &teamId) const;
    // The hint under the master card and the empty-list text, when shown.
    QString hintText() const;
    QString emptyText() const;
    QString errorText() const;

private:
    void rebuild();
    QWidget *buildLoading();
    QWidget *buildError(const QString &error);
    QWidget *buildList();

    TeamScreenServices m_services;
    TeamScreenView m_view;
    Content m_content = Content::loading;
    bool m_built = false;
    QVBoxLayout *m_contentHost;
    QPointer<QWidget> m_current;
    QPointer<QScrollArea> m_scroll;
};

} // namespace tandril
