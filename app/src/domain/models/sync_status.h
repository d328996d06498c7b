#pragma once

#include "tandril/wire/records.h"

namespace tandril {

// The core's sync status as the application uses it: only whether sync is switched on in the core.
struct SyncStatus
{
    bool isEnabled = false;

    static SyncStatus fromDto(const records::SyncStatusDto &dto) { return SyncStatus{.isEnabled = dto.isEnabled}; }

    bool operator==(const SyncStatus &) const = default;
};

} // namespace tandril
