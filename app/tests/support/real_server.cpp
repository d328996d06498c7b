/*
 * Runs the real backend as a child process for integration tests. The constructor starts it on a
 * temporary data folder with a port the OS picks. It then reads the child's standard output until
 * the line giving its address, which it stores as the host. The destructor stops the child. The
 * certificate and mail outbox paths are files inside that data folder.
 */
#include "support/real_server.h"

#include <tandril/failure.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

namespace tandril::testing {

RealServer::RealServer(const QString &binary)
{
    m_process.setProgram(binary);
    m_process.setArguments({QStringLiteral("--data-dir"),
                            m_dataDir.path(),
                            QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0"),
                            QStringLiteral("--password-hash-cost"),
                            QStringLiteral("minimum"),
                            QStringLiteral("--threads"),
                            QStringLiteral("2")});
    // The child's standard error goes straight to this process's standard error; only standard
    // output is captured and parsed below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child before the server starts: the kernel sends it SIGTERM when its parent
    // dies.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(10'000))
        throw Failure(QStringLiteral("tandril-server did not start: ") + m_process.errorString());

    static const QRegularExpression listening(QStringLiteral(R"(listening on https://(\S+))"));
    QDeadlineTimer deadline(30'000);
    QByteArray output;
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(deadline.remainingTime()));
        output += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_host = match.captured(1);
            return;
        }
    }
    // The message carries everything the server printed, to help tell a crash from a slow start.
    throw Failure(QStringLiteral("tandril-server did not report its address: ") + QString::fromUtf8(output));
}

RealServer::~RealServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks with SIGTERM first and waits 15 s; only then kills it and waits up to 5 s more.
    m_process.terminate(); // by this process's own child PID
    if (!m_process.waitForFinished(15'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

QString RealServer::certificateFile() const
{
    return QDir(m_dataDir.path()).filePath(QStringLiteral("tls/cert.pem"));
}

QString RealServer::mailOutbox() const
{
    return QDir(m_dataDir.path()).filePath(QStringLiteral("mail-outbox.txt"));
}

} // namespace tandril::testing
