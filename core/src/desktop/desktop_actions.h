#pragma once

#include <QString>
#include <QStringList>

namespace tandril::core {

// What the core does with the desktop. Each runs on the host's GUI thread and throws Failure on failure.

// Puts the image in the file on the system clipboard.
bool placeImageOnClipboard(const QString &path);
// Puts the file on the system clipboard as a file (a file manager pastes it under its name).
bool placeFileOnClipboard(const QString &path);
// The local files on the system clipboard, in order.
QStringList filesOnClipboard();
// Opens the file with the desktop's default application for its type.
bool openWithDefaultApplication(const QString &path);

} // namespace tandril::core
