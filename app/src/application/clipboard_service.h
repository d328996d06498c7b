#pragma once

#include "application/clipboard_state.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace tandril {

class HistoryCore;
class SettingsStore;

// The clipboard history the screens watch. It re-reads what the core has stored (it never captures anything),
// changes favourite, pinned and deleted state through the core, and keeps the group selection in the settings
// store ("active_group_ids", "active_group_id") so that it survives a restart.
class ClipboardNotifier : public QObject
{
    Q_OBJECT
public:
    ClipboardNotifier(HistoryCore &core, SettingsStore &settings, QObject *parent = nullptr);
    ~ClipboardNotifier() override;

    const ClipboardState &state() const { return m_state; }

    // Re-reads the history (all of it, or personal plus the selected groups) and applies the type filter. A
    // failure keeps the previous items and becomes the state's error.
    QCoro::Task<> load();
    QCoro::Task<> refresh() { return load(); }
    // Sets (or with none clears) the type filter and starts a load without waiting for it.
    void setFilter(std::optional<QString> filter);
    QCoro::Task<> setSelectedGroups(GroupIdSet groupIds);
    QCoro::Task<> toggleGroup(QString groupId);
    // Reads the stored selection, then loads; failures are ignored.
    QCoro::Task<> restoreGroups();
    QCoro::Task<> toggleFavorite(QString itemId, bool favorite);
    QCoro::Task<> togglePin(QString itemId, bool pinned);
    QCoro::Task<> deleteItem(QString itemId, QString deviceId);
    // Deletes every stored item of the given scopes ("" is personal, otherwise a team id), reading the whole
    // history page after page; pinned and favourite items only when includePinned. Items of former teams are
    // removed from this user's own devices only. Then loads.
    QCoro::Task<> clearScope(GroupIdSet formerTeamIds, GroupIdSet scopes, bool includePinned);

    void _persistGroups(const GroupIdSet &groupIds);

Q_SIGNALS:
    // Emitted once after each replacement of the state.
    void stateChanged();

private:
    void setState(ClipboardState next);
    QList<ClipboardItemPtr> readAllHistory();
    QCoro::Task<> toggleFlag(QString itemId, bool value, bool favorite);

    HistoryCore &m_core;
    SettingsStore &m_settings;
    ClipboardState m_state;
    std::shared_ptr<bool> m_alive;
};

} // namespace tandril
