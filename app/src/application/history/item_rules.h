#pragma once

#include "domain/models/clipboard_item.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tandril {

// How an item is classified and labelled wherever it is shown. Content types compare in upper case.

// An image whose content lives in object storage (its preview is an "https://" link).
bool isStoredImage(const ClipboardItem &item);
bool isFileItem(const ClipboardItem &item);
// A stored image or a file: something that can be opened.
bool isMediaItem(const ClipboardItem &item);

// The last path segment of a link read as a URI reference, percent-decoded. None when the text does not parse as
// one; "" when its path has no (or an empty) last segment.
std::optional<QString> lastPathSegment(const QString &link);
// The name a stored file is shown and saved under: the link's last path segment, or "file".
QString fileNameOf(const QString &link);

// Images and files in object storage expire 7 days after they were created: "Expired", "Expires in <1h",
// "Expires in 6d" or "Expires in 23h". None for other items and for a creation time that does not parse.
std::optional<QString> s3ExpiryLabel(const ClipboardItem &item, const QDateTime &now);

// The creation time in local time as "2024-03-07 09:05"; the text itself when it does not parse.
QString formatDate(const QString &createdAt);
// The creation time in local time as "03/07 09:05"; "" when it does not parse.
QString fmt(const QString &createdAt);

// "This device" for an item this device captured, otherwise "Another device".
QString originLabel(const ClipboardItem &item, const QString &deviceId);

} // namespace tandril
