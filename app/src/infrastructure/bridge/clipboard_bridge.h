#pragma once

#include "bridge/core_api_source.h"
#include "domain/models/clipboard_item.h"

#include <QList>
#include <QStringList>

namespace tandril {

// The history state's way to the core's history: the newest 1000 items, mapped to domain models in the core's
// order. The core's errors reach the caller unchanged.
class ClipboardBridge
{
public:
    static constexpr std::int64_t Limit = 1000;

    explicit ClipboardBridge(bridge::CoreApiSource api = bridge::initialisedCoreApi);

    QList<ClipboardItemPtr> getHistory();
    // Personal items together with the items of the given groups.
    QList<ClipboardItemPtr> getByGroups(const QStringList &groupIds);

private:
    bridge::CoreApiSource m_api;
};

} // namespace tandril
