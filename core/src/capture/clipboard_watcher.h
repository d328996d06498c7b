#pragma once

#include "capture/mime_reader.h"

#include <QObject>

#include <functional>

namespace tandril::core {

// Watches the system clipboard on the thread of the host's QGuiApplication and hands every change, read as
// history content, to the sink. Secret content never reaches the sink.
class ClipboardWatcher : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const ClipboardReading &)>;

    // Creates a watcher on the GUI thread when the host runs a QGuiApplication; returns nullptr otherwise.
    static ClipboardWatcher *startIfPossible(Sink sink);
    // Destroys a watcher from any thread.
    static void stop(ClipboardWatcher *watcher);

private:
    explicit ClipboardWatcher(Sink sink);
    void onChanged();

    Sink m_sink;
};

} // namespace tandril::core
