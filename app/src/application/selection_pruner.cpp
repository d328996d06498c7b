/*
 * Listens to the team state and, when a new backend answer arrives, hands the history holder a
 * pruned group selection.
 */
#include "application/selection_pruner.h"

#include "application/clipboard_service.h"
#include "application/team_screen_view.h"
#include "application/team_service.h"

namespace tandril {

SelectionPruner::SelectionPruner(TeamNotifier &teams, ClipboardNotifier &history, QObject *parent)
    : QObject(parent), m_teams(teams), m_history(history), m_answersSeen(teams.state().answeredLoads)
{
    connect(&m_teams, &TeamNotifier::stateChanged, this, &SelectionPruner::prune);
}

void SelectionPruner::prune()
{
    const TeamState &state = m_teams.state();
    // stateChanged fires for every team state change. Only a rise in the answered-load count
    // counts as a fresh answer.
    if (state.answeredLoads == m_answersSeen)
        return;
    m_answersSeen = state.answeredLoads;
    // When prunedSelection yields nothing, the stored selection is left as it is.
    std::optional<GroupIdSet> kept = prunedSelection(m_history.state().selectedGroupIds, state.teams);
    if (!kept)
        return;
    // The returned task is kept only to run; its outcome is not checked.
    auto storing = m_history.setSelectedGroups(std::move(*kept)); // nothing waits for it
    Q_UNUSED(storing);
}

} // namespace tandril
