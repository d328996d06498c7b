#pragma once

#include "application/group_id_set.h"
#include "domain/models/clipboard_item.h"

#include <QList>
#include <QString>

#include <optional>

namespace tandril {

// What the history screen shows: the items of the last successful load (type filter applied, in the core's
// order), whether a load runs, the last failure, the content-type filter and the selected team groups (empty:
// no restriction). Replaced whole on every change.
struct ClipboardState
{
    QList<ClipboardItemPtr> items;
    bool isLoading = false;
    std::optional<QString> error;
    std::optional<QString> activeFilter;
    GroupIdSet selectedGroupIds;

    // A field given replaces the current one. An error can only be removed with clearError, a filter only with
    // clearFilter; each wins over a value given in the same call.
    struct Changes
    {
        std::optional<QList<ClipboardItemPtr>> items{};
        std::optional<bool> isLoading{};
        std::optional<QString> error{};
        bool clearError = false;
        std::optional<QString> activeFilter{};
        bool clearFilter = false;
        std::optional<GroupIdSet> selectedGroupIds{};
    };

    ClipboardState copyWith(const Changes &changes) const
    {
        ClipboardState next = *this;
        if (changes.items)
            next.items = *changes.items;
        if (changes.isLoading)
            next.isLoading = *changes.isLoading;
        if (changes.clearError)
            next.error.reset();
        else if (changes.error)
            next.error = changes.error;
        if (changes.clearFilter)
            next.activeFilter.reset();
        else if (changes.activeFilter)
            next.activeFilter = changes.activeFilter;
        if (changes.selectedGroupIds)
            next.selectedGroupIds = *changes.selectedGroupIds;
        return next;
    }
};

} // namespace tandril
