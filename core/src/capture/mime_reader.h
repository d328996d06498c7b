#pragma once

#include "history/new_content.h"

#include <QList>
#include <QStringList>

class QMimeData;

namespace tandril::core {

// What one clipboard change holds, as history content.
struct ClipboardReading
{
    bool secret = false;        // marked by a password manager: never stored
    QList<NewContent> contents; // one entry, or one per file
    QStringList refusals;       // why some content was left out (for the log)
};

inline constexpr qint64 MaxCapturedFileBytes = 5 * 1024 * 1024;

// Reads the richest form the clipboard offers: files, then an image (PNG), then HTML, rich text, plain text.
ClipboardReading readClipboard(const QMimeData &mime);

// The clipboard's image as PNG bytes, or empty when it holds none.
QByteArray clipboardImagePng(const QMimeData &mime);

} // namespace tandril::core
