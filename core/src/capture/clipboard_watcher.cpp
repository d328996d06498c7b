#include "capture/clipboard_watcher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThread>

namespace tandril::core {

Q_LOGGING_CATEGORY(captureLog, "tandril.core.capture")

ClipboardWatcher::ClipboardWatcher(Sink sink) : m_sink(std::move(sink))
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardWatcher::onChanged);
}

ClipboardWatcher *ClipboardWatcher::startIfPossible(Sink sink)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    ClipboardWatcher *watcher = nullptr;
    const auto create = [&] { watcher = new ClipboardWatcher(std::move(sink)); };
    if (QThread::currentThread() == app->thread())
        create();
    else
        QMetaObject::invokeMethod(app, create, Qt::BlockingQueuedConnection);
    return watcher;
}

void ClipboardWatcher::stop(ClipboardWatcher *watcher)
{
    if (!watcher)
        return;
    if (QThread::currentThread() == watcher->thread())
        delete watcher;
    else
        watcher->deleteLater();
}

void ClipboardWatcher::onChanged()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime)
        return;
    const ClipboardReading reading = readClipboard(*mime);
    if (reading.secret) {
        qCInfo(captureLog) << "Clipboard content marked secret by a password manager was not stored";
        return;
    }
    for (const QString &refusal : reading.refusals)
        qCWarning(captureLog).noquote() << "Not captured:" << refusal;
    if (!reading.contents.isEmpty())
        m_sink(reading);
}

} // namespace tandril::core
