/*
 * Keeps a history core in memory for tests. A list of items is held newest first. Reads slice it
 * by pageSize, and deletions remove items from it. Every call first appends "operation:arguments"
 * to calls, then throws when failure is set. The record therefore shows failed calls too.
 * Favourite and pin changes are only recorded; they do not touch the items.
 */
#pragma once

#include "application/history_core.h"

#include <tandril/failure.h>

#include <QSet>

#include <optional>

namespace tandril::testing {

// The preview text repeats the id, and the origin device and creation time are fixed. An empty
// groupId makes the item ungrouped, which getByGroups always includes.
inline ClipboardItemPtr historyItem(const QString &id,
                                    const QString &contentType = QStringLiteral("TEXT"),
                                    const QString &groupId = QString(),
                                    bool pinned = false,
                                    bool favorite = false)
{
    return std::make_shared<const ClipboardItem>(
        ClipboardItem::Fields{.id = id,
                              .contentType = contentType,
                              .originDeviceId = QStringLiteral("dev-0"),
                              .previewText = id,
                              .createdAt = QStringLiteral("2024-01-01T00:00:00Z"),
                              .isPinned = pinned,
                              .isFavorite = favorite,
                              .groupId = groupId});
}

// The history kept in memory, newest first, as the core serves it: reads return at most a page, deletions take
// effect in the next read. Every call is written to calls as "operation:arguments".
class FakeHistoryCore : public HistoryCore
{
public:
    QList<ClipboardItemPtr> getHistory() override
    {
        calls.append(QStringLiteral("getHistory"));
        failIfAsked();
        return items.mid(0, pageSize);
    }
    QList<ClipboardItemPtr> getHistoryPage(std::int64_t offset) override
    {
        calls.append(QStringLiteral("getHistoryPage:") + QString::number(offset));
        failIfAsked();
        // QList::mid returns an empty list for an offset past the end. For example, with 3 items,
        // offset 5 gives none.
        return items.mid(offset, pageSize);
    }
    QList<ClipboardItemPtr> getByGroups(const QStringList &groupIds) override
    {
        calls.append(QStringLiteral("getByGroups:") + groupIds.join(QLatin1Char(',')));
        failIfAsked();
        QList<ClipboardItemPtr> shown;
        for (const ClipboardItemPtr &item : std::as_const(items)) {
            // With items in groups "", "g1" and "g2" and groupIds ["g1"], the result is the
            // ungrouped and "g1" items in history order, capped at pageSize.
            if ((item->groupId.isEmpty() || groupIds.contains(item->groupId)) && shown.size() < pageSize)
                shown.append(item);
        }
        return shown;
    }
    void setFavorite(const QString &itemId, const QString &deviceId, bool favorite) override
    {
        calls.append(QStringLiteral("setFavorite:") + itemId + QLatin1Char(':') + deviceId + QLatin1Char(':') +
                     (favorite ? QStringLiteral("true") : QStringLiteral("false")));
        failIfAsked();
    }
    void setPinned(const QString &itemId, const QString &deviceId, bool pinned) override
    {
        calls.append(QStringLiteral("setPinned:") + itemId + QLatin1Char(':') + deviceId + QLatin1Char(':') +
                     (pinned ? QStringLiteral("true") : QStringLiteral("false")));
        failIfAsked();
    }
    void deleteItem(const QString &itemId, const QString &deviceId) override
    {
        remove(QStringLiteral("delete:"), itemId, deviceId);
    }
    void deleteItemPersonal(const QString &itemId, const QString &deviceId) override
    {
        remove(QStringLiteral("deletePersonal:"), itemId, deviceId);
    }

    // The filter matches substrings case-sensitively, so it keeps both "delete:" and
    // "deletePersonal:" entries.
    QStringList deletions() const { return calls.filter(QStringLiteral("delete")); }

    QList<ClipboardItemPtr> items;
    std::optional<QString> failure; // every call fails with this text while set
    // Item ids whose deletion throws "item is locked", after the call has been recorded.
    QSet<QString> undeletable;
    QStringList calls;

private:
    void failIfAsked() const
    {
        if (failure)
            throw Failure(*failure);
    }
    void remove(const QString &operation, const QString &itemId, const QString &deviceId)
    {
        calls.append(operation + itemId + QLatin1Char(':') + deviceId);
        failIfAsked();
        // The lock is checked after the general failure, so failure wins when both apply. An
        // unknown id removes nothing and throws nothing. Every item with the id is removed.
        if (undeletable.contains(itemId))
            throw Failure(QStringLiteral("item is locked"));
        items.removeIf([&](const ClipboardItemPtr &item) { return item->id == itemId; });
    }
};

} // namespace tandril::testing
