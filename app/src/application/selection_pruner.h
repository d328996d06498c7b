#pragma once

#include <QObject>

namespace tandril {

class ClipboardNotifier;
class TeamNotifier;

// Drops switched-on team ids that are no longer among the user's teams, each time the backend's answer replaces
// the team list. The empty list a failed load leaves is no answer: it says nothing about membership, so the
// stored selection survives it untouched. A list already in place when the pruner starts is not pruned against
// until the next answer.
class SelectionPruner : public QObject
{
    Q_OBJECT
public:
    SelectionPruner(TeamNotifier &teams, ClipboardNotifier &history, QObject *parent = nullptr);

private:
    void prune();

    TeamNotifier &m_teams;
    ClipboardNotifier &m_history;
    quint64 m_answersSeen;
};

} // namespace tandril
