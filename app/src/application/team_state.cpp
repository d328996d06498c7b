/*
 * Implements TeamState's copy-with-changes update and its name lookups: copyWith returns a changed
 * copy of the state, nameFor looks in the loaded teams before the cached names, and teamLabel adds
 * a fallback label.
 */
#include "application/team_state.h"

namespace tandril {

TeamState TeamState::copyWith(const Changes &changes) const
{
    TeamState next = *this;
    if (changes.activeGroupId)
        next.activeGroupId = *changes.activeGroupId;
    if (changes.activeGroupName)
        next.activeGroupName = *changes.activeGroupName;
    // clearError is checked first, so Changes carrying both clearError and error leave the copy
    // with no error.
    if (changes.clearError)
        next.error.reset();
    else if (changes.error)
        next.error = changes.error;
    if (changes.isLoading)
        next.isLoading = *changes.isLoading;
    if (changes.knownNames)
        next.knownNames = *changes.knownNames;
    if (changes.loadedOnce)
        next.loadedOnce = *changes.loadedOnce;
    if (changes.teams)
        next.teams = *changes.teams;
    if (changes.answeredLoads)
        next.answeredLoads = *changes.answeredLoads;
    return next;
}

std::optional<QString> TeamState::nameFor(const QString &id) const
{
    if (id.isEmpty())
        return std::nullopt;
    for (const TeamModel &team : teams) {
        if (team.id == id)
            return team.name;
    }
    // Ids absent from the loaded teams fall back to the names cached in knownNames.
    return knownNames.value(id);
}

QString TeamState::teamLabel(const QString &id) const
{
    if (const std::optional<QString> name = nameFor(id))
        return *name;
    return loadedOnce ? QStringLiteral("Former team") : QStringLiteral("Team");
}

} // namespace tandril
