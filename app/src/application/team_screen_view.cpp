/*
 * Turns the team, history and sync states into what the Sync tab shows, and gives its widgets
 * small pure rules: member count wording, role badges, the team context menu, removal dialog
 * texts, invite code and create form checks, and pruning of selected team ids. None of these
 * functions keeps state, so each result depends only on its arguments.
 */
#include "application/team_screen_view.h"

#include "application/clipboard_state.h"
#include "application/sync_state.h"
#include "application/team_state.h"

#include <algorithm>

namespace tandril {

namespace {

const QString ownerRole = QStringLiteral("owner");

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

TeamScreenView TeamScreenView::from(const TeamState &teams, const ClipboardState &history, const SyncState &sync)
{
    return TeamScreenView{.teams = teams.teams,
                          .selected = history.selectedGroupIds,
                          .syncOn = sync.status && sync.status->isEnabled,
                          .isLoading = teams.isLoading,
                          .error = teams.error};
}

int TeamScreenView::selectedTeamCount() const
{
    // Each selected id counts once if some loaded team has it. With selected {a, x} and teams [a,
    // b] the count is 1.
    int count = 0;
    for (const QString &id : selected.toList()) {
        const bool loaded = std::any_of(teams.cbegin(), teams.cend(), [&](const TeamModel &t) { return t.id == id; });
        count += loaded ? 1 : 0;
    }
    return count;
}

QString TeamScreenView::masterSubtitle() const
{
    if (!syncOn)
        return QStringLiteral("Off — your clipboard stays on this device");
    QString text = QStringLiteral("On — syncing Personal");
    // With two loaded selected teams the text is "On — syncing Personal + 2 team(s)"; with none,
    // only Personal is named.
    if (const int count = selectedTeamCount(); count >= 1)
        text += QStringLiteral(" + ") + QString::number(count) + QStringLiteral(" team(s)");
    return text;
}

QString memberCountText(qint64 count)
{
    return QString::number(count) + QStringLiteral(" member") + (count == 1 ? QString() : QStringLiteral("s"));
}

bool offersInviteCode(const TeamModel &team)
{
    // The role must match with exact case, unlike roleBadgeStyle, which lowercases. So a role of
    // "Owner" gets the owner badge but no invite code.
    return team.role == ownerRole;
}

bool showsInviteRow(const TeamModel &team)
{
    // Even for its owner, a team with no code or an empty code hides the row.
    return offersInviteCode(team) && team.inviteCode && !team.inviteCode->isEmpty();
}

RoleBadgeStyle roleBadgeStyle(const QString &role)
{
    const QString lower = role.toLower();
    if (lower == ownerRole)
        return {QStringLiteral("Owner"), 0xFFEE7A5Cu, 0xFFFFE4DCu};
    if (lower == QLatin1String("admin"))
        return {QStringLiteral("Admin"), 0xFF1565C0u, 0xFFE8F4FDu};
    return {QStringLiteral("Member"), 0xFF616161u, 0xFFF0F0F0u};
}

QList<TeamMenuEntry> teamMenuEntries(const TeamModel &team)
{
    // Every team starts with View Members. The invite entry is added only for an exact "owner"
    // role, and the last entry is Delete or Leave, chosen by isOwner().
    QList<TeamMenuEntry> entries{TeamMenuEntry::viewMembers};
    if (offersInviteCode(team))
        entries.append(TeamMenuEntry::regenerateInvite);
    entries.append(team.isOwner() ? TeamMenuEntry::deleteTeam : TeamMenuEntry::leaveTeam);
    return entries;
}

QString teamMenuLabel(TeamMenuEntry entry)
{
    switch (entry) {
    case TeamMenuEntry::viewMembers:
        return QStringLiteral("View Members");
    case TeamMenuEntry::regenerateInvite:
        return QStringLiteral("Regenerate Invite Code");
    case TeamMenuEntry::deleteTeam:
        return QStringLiteral("Delete Team");
    case TeamMenuEntry::leaveTeam:
        return QStringLiteral("Leave Team");
    }
    // Reached only for a value outside the four enumerators, and gives an empty label.
    return {};
}

bool isDestructive(TeamMenuEntry entry)
{
    return entry == TeamMenuEntry::deleteTeam || entry == TeamMenuEntry::leaveTeam;
}

TeamRemovalTexts teamRemovalTexts(const TeamModel &team)
{
    const QString name = quoted(team.name);
    // Only the exact "owner" role deletes; every other role leaves. The team name appears in
    // double quotes in the question and in the success text.
    if (team.role == ownerRole) {
        return {.deletes = true,
                .title = QStringLiteral("Delete Team"),
                .question = QStringLiteral("Delete ") + name +
                            QStringLiteral("? This will permanently remove the team and all shared clipboard "
                                           "history for members."),
                .confirmLabel = QStringLiteral("Delete"),
                .succeeded = QStringLiteral("Deleted ") + name,
                .failedPrefix = QStringLiteral("Delete Team failed: ")};
    }
    return {.deletes = false,
            .title = QStringLiteral("Leave Team"),
            .question =
                QStringLiteral("Leave ") + name + QStringLiteral("? You will lose access to the shared clipboard."),
            .confirmLabel = QStringLiteral("Leave"),
            .succeeded = QStringLiteral("Left ") + name,
            .failedPrefix = QStringLiteral("Leave Team failed: ")};
}

QString typedInviteCode(const QString &text)
{
    // Uppercasing comes before the cut to inviteCodeMaxLength, so "abcd12345" becomes "ABCD1234".
    return text.toUpper().left(inviteCodeMaxLength);
}

std::optional<QString> inviteCodeError(const QString &text)
{
    // Only the trimmed length is checked, against a minimum of 4: " ab " is refused and "ab12"
    // passes.
    if (text.trimmed().size() < 4)
        return QStringLiteral("Enter a valid invite code");
    return std::nullopt;
}

std::optional<QString> teamNameError(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Name is required");
    return std::nullopt;
}

std::optional<QString> descriptionToSend(const QString &description)
{
    const QString trimmed = description.trimmed();
    // A blank description sends none, and " hi " is sent as "hi".
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<GroupIdSet> prunedSelection(const GroupIdSet &selected, const QList<TeamModel> &teams)
{
    GroupIdSet kept;
    for (const QString &id : selected.toList()) {
        if (std::any_of(teams.cbegin(), teams.cend(), [&](const TeamModel &t) { return t.id == id; }))
            kept.insert(id);
    }
    // kept holds only ids taken from selected, so equal sizes mean nothing was dropped. Selected
    // {a, x} with teams [a] gives {a}, and an empty selection gives none.
    if (kept.size() == selected.size())
        return std::nullopt;
    return kept;
}

} // namespace tandril
