/*
 * Pure helpers that turn the loaded history and the team state into what the screen draws: the
 * filtered, pinned-first list, the recent-item marker, the grid columns, the group labels, the
 * former teams and the visible placeholders. None of them keeps state; each works only on its
 * arguments and the time it is given.
 */
#include "application/history/displayed_history.h"

#include "application/history/item_rules.h"
#include "application/team_state.h"
#include "infrastructure/api/iso_date_time.h"

#include <QSet>

namespace tandril {

QString searchTextOf(const ClipboardItem &item)
{
    if (item.contentType.toUpper() == QLatin1String("TEXT"))
        return item.previewText;
    // Non-text items match on the decoded last path segment of their link; a link that does not
    // parse gives an empty search text, which matches only an empty query.
    return lastPathSegment(item.previewText).value_or(QString());
}

QList<ClipboardItemPtr> displayedList(const QList<ClipboardItemPtr> &items,
                                      const QString &searchText,
                                      bool favouritesOnly,
                                      const QDateTime &now)
{
    const QString query = searchText.trimmed().toLower();
    QList<ClipboardItemPtr> pinned;
    QList<ClipboardItemPtr> rest;
    for (const ClipboardItemPtr &item : items) {
        // Expired stored media are dropped first; items without an https link or a readable date
        // get no label and stay.
        if (s3ExpiryLabel(*item, now) == QStringLiteral("Expired"))
            continue;
        if (favouritesOnly && !item->isFavorite)
            continue;
        if (!query.isEmpty() && !searchTextOf(*item).toLower().contains(query))
            continue;
        (item->isPinned ? pinned : rest).append(item);
    }
    // Pinned items come before the rest; for example, [a, P, b] with only P pinned gives [P, a,
    // b].
    return pinned + rest;
}

QString recentItemId(const QList<ClipboardItemPtr> &displayed, const QDateTime &now)
{
    // Only the first unpinned item is examined: it is returned when recent, and otherwise the
    // answer is empty without looking further.
    for (const ClipboardItemPtr &item : displayed) {
        if (item->isPinned)
            continue;
        // An item whose date does not parse is not recent; a date in the future gives a negative
        // difference and counts as recent.
        const std::optional<QDateTime> created = parseIsoDateTime(item->createdAt);
        // Whole seconds, as a clock reading them would: 59.9 seconds ago is still 59.
        if (created && created->msecsTo(now) / 1000 < 60)
            return item->id;
        return QString();
    }
    return QString();
}

int gridColumns(int width)
{
    if (width > 900)
        return 4;
    if (width > 600)
        return 3;
    return 2;
}

QString groupsChipLabel(const GroupIdSet &selectedGroupIds)
{
    qsizetype teams = 0;
    for (const QString &id : selectedGroupIds.toList())
        teams += !id.isEmpty();
    return teams == 0 ? QStringLiteral("Groups") : QStringLiteral("Groups (%1)").arg(teams);
}

QString groupLabel(const ClipboardItem &item, const QString &userId, const TeamState &teams)
{
    if (!item.groupId.isEmpty() && item.groupId != userId)
        return teams.teamLabel(item.groupId);
    return QStringLiteral("Personal");
}

GroupIdSet formerTeamIds(const QList<ClipboardItemPtr> &items, const QString &userId, const TeamState &teams)
{
    GroupIdSet former;
    // Before the first team load every group would look unknown, so no former teams are reported
    // until then.
    if (!teams.loadedOnce)
        return former;
    QSet<QString> current;
    for (const TeamModel &team : teams.teams)
        current.insert(team.id);
    for (const ClipboardItemPtr &item : items) {
        if (!item->groupId.isEmpty() && item->groupId != userId && !current.contains(item->groupId))
            former.insert(item->groupId);
    }
    return former;
}

QList<records::IncomingPlaceholderDto> placeholdersToShow(const QList<records::IncomingPlaceholderDto> &placeholders,
                                                          const QList<ClipboardItemPtr> &items)
{
    QSet<QString> loaded;
    for (const ClipboardItemPtr &item : items)
        loaded.insert(item->id);
    QList<records::IncomingPlaceholderDto> shown;
    for (const records::IncomingPlaceholderDto &placeholder : placeholders) {
        // Placeholders whose item already appears in the history are hidden, so an arrived item is
        // not shown twice.
        if (!loaded.contains(placeholder.itemId))
            shown.append(placeholder);
    }
    return shown;
}

} // namespace tandril
