#pragma once

#include "application/team_names.h"
#include "infrastructure/api/team_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace tandril {

// The user's teams as last loaded, every team name seen so far, the active group ("" is Personal), whether an
// operation runs and the last failed create, join, leave or delete. Replaced whole on every change.
struct TeamState
{
    QList<TeamModel> teams;
    QString activeGroupId;
    QString activeGroupName = QStringLiteral("Personal");
    bool isLoading = false;
    std::optional<QString> error;
    TeamNames knownNames;
    bool loadedOnce = false;
    // Loads the backend answered. It moves each time teams is replaced by an answer; the empty list a failed load
    // leaves is no answer (it says nothing about membership) and leaves it as it was.
    quint64 answeredLoads = 0;

    // A field given replaces the current one; clearError makes error none even when error is given too.
    struct Changes
    {
        std::optional<QString> activeGroupId{};
        std::optional<QString> activeGroupName{};
        bool clearError = false;
        std::optional<QString> error{};
        std::optional<bool> isLoading{};
        std::optional<TeamNames> knownNames{};
        std::optional<bool> loadedOnce{};
        std::optional<QList<TeamModel>> teams{};
        std::optional<quint64> answeredLoads{};
    };

    TeamState copyWith(const Changes &changes) const;

    // None for ""; else the name of the first loaded team with that id, else the cached name.
    std::optional<QString> nameFor(const QString &id) const;
    // nameFor(id), else "Former team" once the teams were loaded, "Team" before.
    QString teamLabel(const QString &id) const;
};

} // namespace tandril
