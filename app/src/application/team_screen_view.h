#pragma once

#include "application/group_id_set.h"
#include "infrastructure/api/team_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace tandril {

struct ClipboardState;
struct SyncState;
struct TeamState;

// What the Sync tab shows, derived from the team, history and sync states each time one of them changes.
struct TeamScreenView
{
    QList<TeamModel> teams{};
    GroupIdSet selected{}; // the switched-on team ids, possibly with ids of teams no longer loaded
    bool syncOn = false;   // false until the engine has reported a status
    bool isLoading = false;
    std::optional<QString> error{};

    static TeamScreenView from(const TeamState &teams, const ClipboardState &history, const SyncState &sync);

    bool isOn(const TeamModel &team) const { return selected.contains(team.id); }
    // Selected ids that belong to a loaded team; stale ids do not count.
    int selectedTeamCount() const;
    // "On — syncing Personal", with " + N team(s)" for N >= 1, or the text for sync off.
    QString masterSubtitle() const;

    bool operator==(const TeamScreenView &) const = default;
};

// "0 members", "1 member", "2 members".
QString memberCountText(qint64 count);

// Only a team whose role is exactly "owner" (the backend's spelling) shows its code and offers a new one.
bool offersInviteCode(const TeamModel &team);
bool showsInviteRow(const TeamModel &team);

// How a role looks as a badge; roles compare without regard to case, anything unknown is a member.
struct RoleBadgeStyle
{
    QString label;
    quint32 textArgb;
    quint32 backgroundArgb;
};
RoleBadgeStyle roleBadgeStyle(const QString &role);

// The entries of a team's context menu, in order.
enum class TeamMenuEntry
{
    viewMembers,
    regenerateInvite,
    deleteTeam,
    leaveTeam,
};
QList<TeamMenuEntry> teamMenuEntries(const TeamModel &team);
QString teamMenuLabel(TeamMenuEntry entry);
bool isDestructive(TeamMenuEntry entry);

// The texts of leaving a team, or deleting it for its owner.
struct TeamRemovalTexts
{
    bool deletes = false;
    QString title; // also the start of the failure message
    QString question;
    QString confirmLabel;
    QString succeeded;
    QString failedPrefix; // followed by the failure's text
};
TeamRemovalTexts teamRemovalTexts(const TeamModel &team);

// The join field: what typing leaves in it, and the message that refuses it on submit.
inline constexpr int inviteCodeMaxLength = 8;
QString typedInviteCode(const QString &text);
std::optional<QString> inviteCodeError(const QString &text);
// The create form: the message that refuses a name, and the description sent (none when blank).
std::optional<QString> teamNameError(const QString &name);
std::optional<QString> descriptionToSend(const QString &description);

// The selection with ids of teams not in the list dropped, insertion order kept; none when nothing was dropped.
std::optional<GroupIdSet> prunedSelection(const GroupIdSet &selected, const QList<TeamModel> &teams);

} // namespace tandril
