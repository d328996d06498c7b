#pragma once

#include "domain/models/clipboard_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tandril {

// The core operations the history state uses, and nothing else. The production implementation forwards to
// ClipboardBridge and the generated operations; tests hand in a fake. Every call may raise the core's failure.
class HistoryCore
{
public:
    static constexpr std::int64_t pageSize = 1000;

    virtual ~HistoryCore() = default;

    // The newest 1000 items of the local history.
    virtual QList<ClipboardItemPtr> getHistory() = 0;
    // Up to pageSize items of the local history from the given offset.
    virtual QList<ClipboardItemPtr> getHistoryPage(std::int64_t offset) = 0;
    // The newest 1000 items: personal ones together with those of the given groups.
    virtual QList<ClipboardItemPtr> getByGroups(const QStringList &groupIds) = 0;

    virtual void setFavorite(const QString &itemId, const QString &deviceId, bool favorite) = 0;
    virtual void setPinned(const QString &itemId, const QString &deviceId, bool pinned) = 0;
    virtual void deleteItem(const QString &itemId, const QString &deviceId) = 0;
    virtual void deleteItemPersonal(const QString &itemId, const QString &deviceId) = 0;
};

} // namespace tandril
