/*
 * Wraps one QProcess per started program. start sends its output to a log file and has the kernel
 * kill the child with SIGKILL when the scenario's process dies. stop sends SIGTERM and falls back
 * to kill after the grace period, and the destructor stops with a 5 second grace. runToEnd is the
 * one-shot variant: it feeds optional input, waits for the exit and returns stdout, turning a
 * failure to start, a timeout or a failed exit into a Failure.
 */
#include "support/child_process.h"

#include "tandril/failure.h"

#include <csignal>
#include <sys/prctl.h>

namespace tandril::e2e {

ChildProcess::~ChildProcess()
{
    // Anything still running when the wrapper is destroyed gets SIGTERM, then SIGKILL after 5
    // seconds.
    stop(5'000);
}

void ChildProcess::start(const QString &program,
                         const QStringList &arguments,
                         const QProcessEnvironment &environment,
                         const QString &logFile)
{
    m_logFile = logFile;
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessEnvironment(environment);
    // With no log file, the output stays readable through the QProcess channels.
    if (!logFile.isEmpty()) {
        m_process.setStandardOutputFile(logFile, QIODevice::Append);
        m_process.setStandardErrorFile(logFile, QIODevice::Append);
    }
    // Whatever happens to the scenario, nothing it started outlives it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start();
    if (!m_process.waitForStarted(15'000))
        throw Failure(program + QStringLiteral(" did not start: ") + m_process.errorString());
}

// Does nothing when the process has already ended; otherwise waits up to graceMs for it to exit
// after SIGTERM.
void ChildProcess::stop(int graceMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(graceMs))
        kill();
}

void ChildProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits so that the process has really ended before kill returns.
    m_process.waitForFinished(10'000);
}

QByteArray runToEnd(const QString &program,
                    const QStringList &arguments,
                    const QProcessEnvironment &environment,
                    int timeoutMs,
                    const QByteArray &input)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start();
    if (!process.waitForStarted(timeoutMs))
        throw Failure(program + QStringLiteral(" did not start: ") + process.errorString());
    if (!input.isEmpty())
        process.write(input);
    // Closing stdin lets a helper that reads its input see end of file; otherwise it could wait
    // for input until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // Kills and waits before raising, so a timed-out helper does not keep running.
        process.kill();
        process.waitForFinished(5'000);
        throw Failure(program + QStringLiteral(" ") + arguments.join(QLatin1Char(' ')) +
                      QStringLiteral(" did not finish in time"));
    }
    // A crash and a non-zero exit code both count as failure; stdout is returned only on a clean
    // exit.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Failure(program + QStringLiteral(" ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                      QString::fromUtf8(process.readAllStandardError()));
    return process.readAllStandardOutput();
}

} // namespace tandril::e2e
