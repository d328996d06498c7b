#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;

namespace tandril::core {

// What the core does with the desktop. Each runs on the host's GUI thread and throws Failure on failure.

// Told what is about to be placed, so capture can recognise it and not take it for the user's own copy.
using PlacementNote = std::function<void(const QMimeData &)>;

// Puts the image in the file on the system clipboard.
bool placeImageOnClipboard(const QString &path, const PlacementNote &note);
// Puts the file on the system clipboard as a file (a file manager pastes it under its name).
bool placeFileOnClipboard(const QString &path, const PlacementNote &note);
// The local files on the system clipboard, in order.
QStringList filesOnClipboard();
// Opens the file with the desktop's default application for its type.
bool openWithDefaultApplication(const QString &path, const PlacementNote &unused);

} // namespace tandril::core
