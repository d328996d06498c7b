#pragma once

#include "tandril/wire/records.h"

#include <QString>

#include <memory>

namespace tandril {

// One item of the history as the application works with it. Immutable, and compared by identity: an item is
// equal only to itself, so a reloaded history holds new items even when their fields did not change. Items are
// shared as ClipboardItemPtr.
class ClipboardItem
{
public:
    struct Fields
    {
        QString id;
        QString contentType;
        QString originDeviceId;
        QString previewText;
        QString createdAt;
        bool isPinned = false;
        bool isFavorite = false;
        QString groupId;
    };

    explicit ClipboardItem(Fields fields);
    ClipboardItem(const ClipboardItem &) = delete;
    ClipboardItem &operator=(const ClipboardItem &) = delete;

    // Keeps createdAt as the text the core sent; contentHash, payloadSizeBytes, retentionClass and sourceApp are
    // not carried over.
    static std::shared_ptr<const ClipboardItem> fromDto(const records::ClipboardItemDto &dto);

    bool operator==(const ClipboardItem &other) const { return this == &other; }

    const QString id;
    const QString contentType;
    const QString originDeviceId;
    const QString previewText;
    const QString createdAt;
    const bool isPinned;
    const bool isFavorite;
    const QString groupId;
};

using ClipboardItemPtr = std::shared_ptr<const ClipboardItem>;

} // namespace tandril
