#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace tandril {

class ClipboardNotifier;
class HistoryScreenCore;
class SettingsStore;
class TextClipboard;

// The history screen's three hand-started captures: the clipboard's text into the history, and its image or files
// uploaded to object storage. Each reports what happened through message() (shown for 4 seconds) while its screen
// is shown.
class CaptureActions : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds messageDuration{4000};

    CaptureActions(ClipboardNotifier &history,
                   HistoryScreenCore &core,
                   TextClipboard &clipboard,
                   SettingsStore &settings,
                   QObject *parent = nullptr);

    // Adds the clipboard's text as a text item. Silent: no message at all. Failures are dropped without a word.
    QCoro::Task<> _captureClipboard(bool silent);
    QCoro::Task<> _captureImageFromClipboard();
    QCoro::Task<> _captureFilesFromClipboard();

Q_SIGNALS:
    void message(const QString &text);

private:
    QString deviceId();
    void reloadWithoutWaiting();

    ClipboardNotifier &m_history;
    HistoryScreenCore &m_core;
    TextClipboard &m_clipboard;
    SettingsStore &m_settings;
};

} // namespace tandril
