#include "desktop/desktop_actions.h"

#include "desktop/placed_marker.h"

#include "tandril/failure.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace tandril::core {

namespace {

QMimeData *markedMimeData()
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(placedByCoreFormat), QByteArrayLiteral("1"));
    return data;
}

} // namespace

bool placeImageOnClipboard(const QString &path, const PlacementNote &note)
{
    const QImage image(path);
    if (image.isNull())
        throw Failure(QStringLiteral("The downloaded content is not an image"));
    QMimeData *data = markedMimeData();
    data->setImageData(image);
    if (note)
        note(*data);
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

bool placeFileOnClipboard(const QString &path, const PlacementNote &note)
{
    const QUrl url = QUrl::fromLocalFile(path);
    QMimeData *data = markedMimeData();
    data->setUrls({url});
    // File managers of GNOME descent read this to paste a copy of the file.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    if (note)
        note(*data);
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

QStringList filesOnClipboard()
{
    QStringList files;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

bool openWithDefaultApplication(const QString &path, const PlacementNote &)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw Failure(QStringLiteral("No application could open ") + QFileInfo(path).fileName());
    return true;
}

} // namespace tandril::core
