#pragma once

#include "application/group_id_set.h"
#include "domain/models/clipboard_item.h"
#include "tandril/wire/records.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tandril {

struct TeamState;

// What the history screen shows of the loaded history, computed on every redraw.

// The text a search matches against: a text item's own text, otherwise the last path segment of its link.
QString searchTextOf(const ClipboardItem &item);

// The loaded items without expired ones, only favourites when asked, only those whose search text contains the
// trimmed query (case-insensitive), pinned ones first, each part in the core's order.
QList<ClipboardItemPtr> displayedList(const QList<ClipboardItemPtr> &items,
                                      const QString &searchText,
                                      bool favouritesOnly,
                                      const QDateTime &now);

// The id of the first unpinned displayed item when it was created less than 60 whole seconds ago (or in the
// future); "" when there is no such item.
QString recentItemId(const QList<ClipboardItemPtr> &displayed, const QDateTime &now);

// Columns of the image grid for a width in logical pixels: 4 above 900, 3 above 600, else 2.
int gridColumns(int width);

// "Groups", or "Groups (n)" with the number of selected team ids.
QString groupsChipLabel(const GroupIdSet &selectedGroupIds);

// The team's label for a team item (its groupId is set and is not the user's id), otherwise "Personal".
QString groupLabel(const ClipboardItem &item, const QString &userId, const TeamState &teams);

// Group ids of loaded items that belong to no current team (once the teams were loaded), in order of first
// appearance: the teams this user has left, whose items stay on this user's devices.
GroupIdSet formerTeamIds(const QList<ClipboardItemPtr> &items, const QString &userId, const TeamState &teams);

// The placeholders whose item is not yet part of the loaded history.
QList<records::IncomingPlaceholderDto> placeholdersToShow(const QList<records::IncomingPlaceholderDto> &placeholders,
                                                          const QList<ClipboardItemPtr> &items);

} // namespace tandril
