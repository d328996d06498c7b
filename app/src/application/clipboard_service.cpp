/*
 * Keeps the history screen's state in step with what the core has stored. Each change first goes
 * through the core or the settings store, and then load() re-reads the history, applying the group
 * selection and the content-type filter. setState replaces the whole ClipboardState and emits
 * stateChanged, so each state change produces one signal. Failures of core calls become the
 * state's error text through failureText, while failures of settings writes are swallowed.
 * clearScope reads the whole history page by page before it deletes anything, and then reloads.
 */
#include "application/clipboard_service.h"

#include "application/failure_text.h"
#include "application/history_core.h"
#include "infrastructure/settings/settings_store.h"

#include <QSet>

namespace tandril {

namespace {

const QString activeGroupIdKey = QStringLiteral("active_group_id");
const QString activeGroupIdsKey = QStringLiteral("active_group_ids");
const QString deviceIdKey = QStringLiteral("mw_device_id");
const QString userIdKey = QStringLiteral("mw_user_id");

// Keeps only the items whose content type matches the filter ignoring case, in their original
// order; for example, the filter "image" keeps items typed "IMAGE" or "Image".
QList<ClipboardItemPtr> withContentType(const QList<ClipboardItemPtr> &items, const QString &filter)
{
    const QString wanted = filter.toUpper();
    QList<ClipboardItemPtr> kept;
    kept.reserve(items.size());
    for (const ClipboardItemPtr &item : items) {
        if (item->contentType.toUpper() == wanted)
            kept.append(item);
    }
    return kept;
}

} // namespace

ClipboardNotifier::ClipboardNotifier(HistoryCore &core, SettingsStore &settings, QObject *parent)
    : QObject(parent), m_core(core), m_settings(settings), m_alive(std::make_shared<bool>(true))
{}

ClipboardNotifier::~ClipboardNotifier()
{
    *m_alive = false;
}

// Observers get one stateChanged per replacement, emitted after m_state already holds the new
// value.
void ClipboardNotifier::setState(ClipboardState next)
{
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

QCoro::Task<> ClipboardNotifier::load()
{
    // The core answers at once, so the loading state and the new items are set without a frame in between.
    setState(m_state.copyWith({.isLoading = true, .clearError = true}));
    const std::optional<QString> filter = m_state.activeFilter;
    const GroupIdSet groups = m_state.selectedGroupIds;
    try {
        // An empty selection means no restriction and reads the whole history; otherwise the core
        // gets the selected ids in the order they were first added.
        QList<ClipboardItemPtr> items = groups.isEmpty() ? m_core.getHistory() : m_core.getByGroups(groups.toList());
        if (filter)
            items = withContentType(items, *filter);
        setState(m_state.copyWith({.items = std::move(items), .isLoading = false}));
    } catch (...) {
        // The items field is left untouched, so the screen keeps showing the previous list next to
        // the error.
        setState(m_state.copyWith({.isLoading = false, .error = failureText(std::current_exception())}));
    }
    co_return;
}

void ClipboardNotifier::setFilter(std::optional<QString> filter)
{
    const bool clear = !filter.has_value();
    // clearFilter is set exactly when no filter is given, because copyWith ignores an empty
    // activeFilter and would otherwise keep the old one.
    setState(m_state.copyWith({.activeFilter = std::move(filter), .clearFilter = clear}));
    auto loading = load(); // nothing waits for it
    Q_UNUSED(loading);
}

void ClipboardNotifier::_persistGroups(const GroupIdSet &groupIds)
{
    try {
        // The single-id key gets the first selected id, or an empty string when nothing is
        // selected; the list key gets all ids joined by commas, so {"a","b"} stores "a" and "a,b".
        m_settings.set(activeGroupIdKey, groupIds.isEmpty() ? QString() : groupIds.toList().first());
        m_settings.set(activeGroupIdsKey, groupIds.toList().join(QLatin1Char(',')));
    } catch (...) {
        // The selection still applies for this run.
    }
}

QCoro::Task<> ClipboardNotifier::setSelectedGroups(GroupIdSet groupIds)
{
    // Persisting comes before the state change and swallows its own failures, so the new selection
    // is always applied and loaded.
    _persistGroups(groupIds);
    setState(m_state.copyWith({.selectedGroupIds = std::move(groupIds)}));
    co_await load();
}

QCoro::Task<> ClipboardNotifier::toggleGroup(QString groupId)
{
    // An id that is selected is removed; one that is not is appended at the end of the order.
    GroupIdSet next = m_state.selectedGroupIds;
    if (next.contains(groupId))
        next.remove(groupId);
    else
        next.insert(groupId);
    co_await setSelectedGroups(std::move(next));
}

QCoro::Task<> ClipboardNotifier::restoreGroups()
{
    try {
        const QString stored = m_settings.value(activeGroupIdsKey);
        // Empty segments are skipped and duplicates collapse, so a stored "a,,b,a" restores
        // {"a","b"} and an empty value restores no selection.
        const GroupIdSet groups =
            stored.isEmpty() ? GroupIdSet() : GroupIdSet::fromList(stored.split(QLatin1Char(','), Qt::SkipEmptyParts));
        setState(m_state.copyWith({.selectedGroupIds = groups}));
    } catch (...) {
        // A failed settings read leaves the selection as it was and skips the load entirely.
        co_return;
    }
    co_await load();
}

QCoro::Task<> ClipboardNotifier::toggleFlag(QString itemId, bool value, bool favorite)
{
    try {
        // If reading the device id or the core call throws, the error is shown and no reload
        // happens.
        const QString deviceId = m_settings.value(deviceIdKey);
        if (favorite)
            m_core.setFavorite(itemId, deviceId, value);
        else
            m_core.setPinned(itemId, deviceId, value);
    } catch (...) {
        setState(m_state.copyWith({.error = failureText(std::current_exception())}));
        co_return;
    }
    co_await load();
}

QCoro::Task<> ClipboardNotifier::toggleFavorite(QString itemId, bool favorite)
{
    // Both public toggles share toggleFlag; its last argument picks favourite (true) or pinned
    // (false).
    return toggleFlag(std::move(itemId), favorite, true);
}

QCoro::Task<> ClipboardNotifier::togglePin(QString itemId, bool pinned)
{
    return toggleFlag(std::move(itemId), pinned, false);
}

QCoro::Task<> ClipboardNotifier::deleteItem(QString itemId, QString deviceId)
{
    try {
        m_core.deleteItem(itemId, deviceId);
    } catch (...) {
        setState(m_state.copyWith({.error = failureText(std::current_exception())}));
        co_return;
    }
    co_await load();
}

QList<ClipboardItemPtr> ClipboardNotifier::readAllHistory()
{
    // Page until a page comes back short. A full page that brings no new item means the core does not move
    // through its history, and reading stops there instead of looping.
    QList<ClipboardItemPtr> all;
    QSet<QString> seen;
    // Offsets advance by the core's page size (0, pageSize, 2*pageSize, ...) until a page comes
    // back shorter than pageSize.
    for (std::int64_t offset = 0;; offset += HistoryCore::pageSize) {
        const QList<ClipboardItemPtr> page = m_core.getHistoryPage(offset);
        qsizetype added = 0;
        for (const ClipboardItemPtr &item : page) {
            // An id already seen is skipped, so an item that reappears on a later page is returned
            // once.
            if (seen.contains(item->id))
                continue;
            seen.insert(item->id);
            all.append(item);
            ++added;
        }
        if (page.size() < HistoryCore::pageSize || added == 0)
            return all;
    }
}

QCoro::Task<> ClipboardNotifier::clearScope(GroupIdSet formerTeamIds, GroupIdSet scopes, bool includePinned)
{
    // With no scopes nothing can match, so nothing is read, deleted or reloaded.
    if (scopes.isEmpty())
        co_return;
    try {
        const QString deviceId = m_settings.value(deviceIdKey);
        const QString userId = m_settings.value(userIdKey);
        // Everything is read before anything is deleted, so deletions cannot shift the pages being read.
        const QList<ClipboardItemPtr> items = readAllHistory();
        for (const ClipboardItemPtr &item : items) {
            // An item is a team item when its group id is set and differs from the user id;
            // otherwise it falls under the personal scope, which scopes holds as an empty string.
            const bool teamItem = !item->groupId.isEmpty() && item->groupId != userId;
            if (!scopes.contains(teamItem ? item->groupId : QString()))
                continue;
            if (!includePinned && (item->isPinned || item->isFavorite))
                continue;
            try {
                // Items of a former team go through deleteItemPersonal and all others through
                // deleteItem, both with this device's id.
                if (formerTeamIds.contains(item->groupId))
                    m_core.deleteItemPersonal(item->id, deviceId);
                else
                    m_core.deleteItem(item->id, deviceId);
            } catch (...) {
                // One item that cannot be deleted does not stop the others.
            }
        }
    } catch (...) {
        // Only failures in reading settings or the history reach here; they become the error and
        // the reload is skipped.
        setState(m_state.copyWith({.error = failureText(std::current_exception())}));
        co_return;
    }
    co_await load();
}

} // namespace tandril
