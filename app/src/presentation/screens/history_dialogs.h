#pragma once

#include "application/group_id_set.h"
#include "application/team_state.h"
#include "presentation/widgets/app_dialog.h"

#include <functional>

namespace tandril {

class BottomSheet;

// "Clear history": which scopes to clear — Personal, each team (for all its members), each former team whose items
// are still here (on this user's devices only) — and whether pinned and favourite items go too. Closes with
// accepted from "Clear selected", which is disabled while no scope is chosen.
class ClearHistoryDialog : public AppDialog
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;

    ClearHistoryDialog(QWidget *context, const TeamState &teams, const GroupIdSet &formerTeamIds);

    const GroupIdSet &chosenScopes() const { return m_scopes; }
    bool includePinned() const { return m_includePinned; }
    QPushButton *clearButton() const { return m_clear; }

protected:
    QRect panelGeometry() const override;

private:
    void addScope(const QString &scope, const QString &title, const QString &subtitle);

    GroupIdSet m_scopes{QString()};
    bool m_includePinned = false;
    QPushButton *m_clear = nullptr;
};

// "Show groups": Personal (always shown) and a check box per team. Every change is handed to onChange at once
// with the whole selection; there is no confirm button.
BottomSheet *
showGroupSheet(QWidget *context, const TeamState &teams, GroupIdSet selected, std::function<void(GroupIdSet)> onChange);

} // namespace tandril
