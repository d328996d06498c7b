#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tandril::e2e {

// One program the scenario starts. It dies with the scenario (also when the scenario is killed), its output goes
// to a log file of its own, and it is stopped by its own PID only.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess();

    // Starts the program with its output appended to logFile (or read through stdout() when logFile is empty).
    // Raises a Failure when it cannot be started.
    void start(const QString &program,
               const QStringList &arguments,
               const QProcessEnvironment &environment,
               const QString &logFile);

    // SIGTERM, then SIGKILL after a grace period; waits until the process is gone.
    void stop(int graceMs = 10'000);
    // SIGKILL at once, as a crash or a power cut would end it.
    void kill();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    QString logFile() const { return m_logFile; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_logFile;
};

// Runs a short helper program to its end and returns its standard output; raises a Failure when it fails or
// takes longer than timeoutMs.
QByteArray runToEnd(const QString &program,
                    const QStringList &arguments,
                    const QProcessEnvironment &environment,
                    int timeoutMs = 15'000,
                    const QByteArray &input = {});

} // namespace tandril::e2e
