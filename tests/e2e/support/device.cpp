/*
 * Starts one tandril installation as a child process with every per-user folder (home, XDG
 * folders, data) under its own root. The environment points it at the backend's host, certificate
 * and object-store keys, which are read from the Backend when start runs. The application is then
 * driven through xdotool on the shared XDisplay. focusWindow finds the window by the process's
 * PID, caches the window id and gives it the focus. clickAt focuses first, while press and type go
 * to whatever widget already has the focus.
 */
#include "support/device.h"

#include "support/backend.h"
#include "support/x_display.h"

#include "tandril/failure.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace tandril::e2e {

Device::Device(QString name, QString binary, QString root, XDisplay &display, const Backend &backend)
    : m_name(std::move(name)), m_binary(std::move(binary)), m_root(std::move(root)), m_display(display),
      m_backend(backend), m_history(QDir(m_root).filePath(QStringLiteral("data/mosswick.db")))
{}

void Device::start()
{
    const QDir root(m_root);
    // Starts from the environment the display supplies and adds the device's own settings to it.
    QProcessEnvironment environment = m_display.environment();
    // Everything the application and Qt keep per user lands in this device's own folders.
    const struct
    {
        const char *variable;
        const char *folder;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "home/.config"},
                   {"XDG_DATA_HOME", "home/.local/share"},
                   {"XDG_CACHE_HOME", "home/.cache"},
                   {"XDG_RUNTIME_DIR", "runtime"},
                   {"TANDRIL_DATA_DIR", "data"}};
    for (const auto &folder : folders) {
        const QString path = root.filePath(QString::fromLatin1(folder.folder));
        root.mkpath(path);
        // Owner-only permissions, as the XDG base directory rules require of the runtime folder.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(folder.variable), path);
    }
    // Makes Qt use the X platform so the window appears on the scenario's display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Without this, the application could reach the session bus of the environment the scenario
    // runs in.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // The Backend must already have started: its host is read here, and secret() throws if the
    // secrets file is not there yet.
    environment.insert(QStringLiteral("TANDRIL_BACKEND_HOST"), m_backend.host());
    environment.insert(QStringLiteral("TANDRIL_CA_FILE"), m_backend.certificateFile());
    // The server's embedded object store, with the keys it generated on its first start.
    environment.insert(QStringLiteral("TANDRIL_S3_ENDPOINT"), QStringLiteral("https://") + m_backend.host());
    environment.insert(QStringLiteral("TANDRIL_S3_BUCKET"), QStringLiteral("tandril"));
    environment.insert(QStringLiteral("TANDRIL_S3_REGION"), QStringLiteral("us-east-1"));
    environment.insert(QStringLiteral("TANDRIL_S3_ACCESS_KEY_ID"), m_backend.secret(QStringLiteral("s3_access_key")));
    environment.insert(QStringLiteral("TANDRIL_S3_SECRET_ACCESS_KEY"),
                       m_backend.secret(QStringLiteral("s3_secret_key")));
    m_process.start(m_binary, {}, environment, root.filePath(m_name + QStringLiteral(".log")));
}

void Device::focusWindow()
{
    QDeadlineTimer deadline(60'000);
    // Once a window id is found it is cached, so later calls skip the search and only refocus.
    while (m_window.isEmpty()) {
        if (!m_process.isRunning())
            throw Failure(m_name + QStringLiteral(": tandril ended; see ") + m_process.logFile());
        if (deadline.hasExpired())
            throw Failure(m_name + QStringLiteral(": no window appeared; see ") + m_process.logFile());
        try {
            // Looks for visible windows of this process whose name is exactly "Tandril".
            const QByteArray found = m_display.xdotool({QStringLiteral("search"),
                                                        QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--pid"),
                                                        QString::number(m_process.pid()),
                                                        QStringLiteral("--name"),
                                                        QStringLiteral("^Tandril$")});
            // When several windows match, the first id listed is used.
            m_window = QString::fromLatin1(found.split('\n').first().trimmed());
        } catch (const Failure &) {
            QThread::msleep(50); // xdotool exits with 1 while nothing matches
        }
    }
    // --sync waits until the focus has actually moved.
    m_display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
}

void Device::press(const QStringList &keys)
{
    // Sends the keys with 40 ms between them to the focused window; it does not call focusWindow
    // itself.
    m_display.xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys);
}

void Device::clickAt(int x, int y)
{
    // Focusing first also waits for the window to exist before the click.
    focusWindow();
    m_display.xdotool({QStringLiteral("mousemove"),
                       QStringLiteral("--sync"),
                       QStringLiteral("--window"),
                       m_window,
                       QString::number(x),
                       QString::number(y),
                       QStringLiteral("click"),
                       QStringLiteral("1")});
}

void Device::type(const QString &text)
{
    // Types with 15 ms between characters into the focused widget; like press, it does not call
    // focusWindow.
    m_display.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

} // namespace tandril::e2e
