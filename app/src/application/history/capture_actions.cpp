/*
 * Runs the history screen's manual captures. Each reads the clipboard through TextClipboard or
 * HistoryScreenCore and hands the content to the core with this device's id from settings. It then
 * starts a history reload without waiting and reports the outcome through message(). The image and
 * file paths await uploads, so they hold a QPointer and touch nothing once the object is gone.
 */
#include "application/history/capture_actions.h"

#include "application/clipboard_service.h"
#include "application/failure_text.h"
#include "application/history/history_screen_core.h"
#include "infrastructure/settings/settings_store.h"

#include <QPointer>

namespace tandril {

CaptureActions::CaptureActions(ClipboardNotifier &history,
                               HistoryScreenCore &core,
                               TextClipboard &clipboard,
                               SettingsStore &settings,
                               QObject *parent)
    : QObject(parent), m_history(history), m_core(core), m_clipboard(clipboard), m_settings(settings)
{}

QString CaptureActions::deviceId()
{
    return m_settings.value(QStringLiteral("mw_device_id"));
}

void CaptureActions::reloadWithoutWaiting()
{
    // The returned task is discarded; the reload runs on its own, and its outcome shows up only
    // through the history's state.
    auto loading = m_history.load();
    Q_UNUSED(loading);
}

QCoro::Task<> CaptureActions::_captureClipboard(bool silent)
{
    try {
        const std::optional<QString> text = m_clipboard.text();
        // Text that is missing or only whitespace counts as empty, so nothing is added.
        if (!text || text->trimmed().isEmpty()) {
            if (!silent)
                Q_EMIT message(QStringLiteral("Clipboard is empty"));
            co_return;
        }
        m_core.addClipboardItem(*text, QStringLiteral("TEXT"), deviceId());
        reloadWithoutWaiting();
        if (!silent)
            Q_EMIT message(QStringLiteral("Captured from clipboard"));
    } catch (...) {
        // A text capture fails quietly; the user can simply try again.
    }
}

QCoro::Task<> CaptureActions::_captureImageFromClipboard()
{
    // The upload suspends, so this pointer is checked afterwards; if the object was destroyed
    // meanwhile, no reload or message follows.
    QPointer<CaptureActions> self(this);
    try {
        const std::optional<QByteArray> png = m_core.captureImageFromClipboard();
        if (!png || png->isEmpty()) {
            Q_EMIT message(QStringLiteral("No image found on clipboard"));
            co_return;
        }
        const QString origin = deviceId();
        co_await m_core.uploadBinaryClipboardItem(*png, QStringLiteral("IMAGE"), QStringLiteral("png"), origin);
        if (!self)
            co_return;
        reloadWithoutWaiting();
        Q_EMIT message(QStringLiteral("Image uploaded and saved"));
    } catch (...) {
        // Messages are only emitted from a living object, including on the failure path.
        if (self)
            Q_EMIT message(QStringLiteral("Image capture failed: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<> CaptureActions::_captureFilesFromClipboard()
{
    QPointer<CaptureActions> self(this);
    try {
        const QString origin = deviceId();
        // The device id is read before suspending, while the object is known to exist.
        const QList<QString> files = co_await m_core.uploadClipboardFiles(origin);
        if (!self)
            co_return;
        if (files.isEmpty()) {
            Q_EMIT message(QStringLiteral("No files found on clipboard"));
            co_return;
        }
        reloadWithoutWaiting();
        // The count is the number of entries the upload returned; for example, three entries give
        // "3 file(s) uploaded".
        Q_EMIT message(QString::number(files.size()) + QStringLiteral(" file(s) uploaded"));
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("File capture failed: ") + failureText(std::current_exception()));
    }
}

} // namespace tandril
