#pragma once

#include "domain/models/sync_status.h"

#include <QString>

#include <optional>

namespace tandril {

// What the screens see of the sync engine: the core's last status, whether a status read runs, and the last
// failure (or the upload summary). Replaced whole on every change.
struct SyncState
{
    std::optional<SyncStatus> status;
    bool isLoading = false;
    std::optional<QString> error;

    // A field given replaces the current one; clearError makes error none whatever error says.
    struct Changes
    {
        std::optional<SyncStatus> status{};
        std::optional<bool> isLoading{};
        std::optional<QString> error{};
        bool clearError = false;
    };

    SyncState copyWith(const Changes &changes) const
    {
        SyncState next = *this;
        if (changes.status)
            next.status = changes.status;
        if (changes.isLoading)
            next.isLoading = *changes.isLoading;
        if (changes.clearError)
            next.error.reset();
        else if (changes.error)
            next.error = changes.error;
        return next;
    }

    bool operator==(const SyncState &) const = default;
};

} // namespace tandril
