#pragma once

#include "domain/models/clipboard_item.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tandril {

// Which item from another device the history poll puts on this computer's clipboard, so that what was copied
// elsewhere can be pasted here.
//
// Every item is considered once per screen. The first pass only records what is already in the history: items
// that were there before the screen opened are old news and must not replace what the user has on the clipboard.
// From then on, of the items a pass sees for the first time that came from another device, only the newest is
// placed, and only when it is newer than the newest item this device captured itself: a newer local copy is
// what the user wants to paste.
class RemotePlacement
{
public:
    explicit RemotePlacement(QString deviceId) : m_deviceId(std::move(deviceId)) {}

    // Records the items of one pass (in the core's order) and returns the one to place, or null.
    ClipboardItemPtr choose(const QList<ClipboardItemPtr> &items);

    bool hasSeen(const QString &itemId) const { return m_seen.contains(itemId); }

private:
    QString m_deviceId;
    QSet<QString> m_seen;
    bool m_recorded = false;
    // The newest creation time among this device's own items seen so far.
    std::optional<QDateTime> m_newestLocal;
};

// How an item goes onto the clipboard.
struct Placement
{
    enum class Kind
    {
        none,
        text,  // previewText as plain text
        image, // copyImageToClipboardFromUrl(previewText)
        file,  // copyFileToClipboardFromUrl(previewText, fileName)
    };
    Kind kind = Kind::none;
    QString fileName{};
};

// A non-empty text; an image in object storage; a file whose link names one (a link that does not parse is
// handed on with the name "file", one with an empty path is skipped). Nothing for any other item.
Placement placementFor(const ClipboardItem &item);

} // namespace tandril
