#pragma once

#include "support/child_process.h"
#include "support/history_file.h"

#include <QString>
#include <QStringList>

namespace tandril::e2e {

class Backend;
class XDisplay;

// One installation of tandril on one X display: its own home, configuration and data folders, configured for
// the scenario's backend, and driven only through real X input on its window.
class Device
{
public:
    Device(QString name, QString binary, QString root, XDisplay &display, const Backend &backend);

    void start();
    void stop() { m_process.stop(); }

    QString name() const { return m_name; }
    XDisplay &display() const { return m_display; }
    const HistoryFile &history() const { return m_history; }
    QString logFile() const { return m_process.logFile(); }
    bool isRunning() const { return m_process.isRunning(); }

    // Waits for the application's window and gives it the keyboard focus; raises a Failure when it does not show.
    void focusWindow();
    // Real key presses into the focused widget: xdotool key names ("Tab", "Return", "ctrl+a").
    void press(const QStringList &keys);
    void type(const QString &text);
    // A real left click at a point of the window (window coordinates).
    void clickAt(int x, int y);

private:
    QString m_name;
    QString m_binary;
    QString m_root;
    XDisplay &m_display;
    const Backend &m_backend;
    HistoryFile m_history;
    ChildProcess m_process;
    QString m_window;
};

} // namespace tandril::e2e
