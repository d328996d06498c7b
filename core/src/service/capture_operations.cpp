#include "service/core_service.h"

#include "capture/mime_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

namespace tandril::core {

// Reads the clipboard on the calling thread, which must be the host's GUI thread (the application calls it from
// its user-interface thread).
std::optional<QByteArray> CoreService::handle(ops::captureImageFromClipboard,
                                              const ops::captureImageFromClipboard::Args &)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        throw Failure(QStringLiteral("No clipboard: the host runs no QGuiApplication"));
    if (QThread::currentThread() != app->thread())
        throw Failure(QStringLiteral("captureImageFromClipboard must be called on the GUI thread"));
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime)
        return std::nullopt;
    QByteArray png = clipboardImagePng(*mime);
    if (png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace tandril::core
