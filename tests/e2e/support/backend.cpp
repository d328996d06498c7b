#include "support/backend.h"

#include "tandril/failure.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace tandril::e2e {

namespace {

// Returns an empty array when the file cannot be opened or the seek fails, so the caller simply
// polls again.
QByteArray readFrom(const QString &file, qint64 offset)
{
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    return log.readAll();
}

} // namespace

Backend::Backend(QString binary, QString dataDir, QString logFile)
    : m_binary(std::move(binary)), m_dataDir(std::move(dataDir)), m_logFile(std::move(logFile))
{}

void Backend::start()
{
    // Taken before the process starts, so only this run's output is searched; a line left by an
    // earlier run would give a stale port.
    const qint64 logStart = QFileInfo(m_logFile).size();
    // Port 0 on the first start lets the system choose a free port.
    const QString listen = m_host.isEmpty() ? QStringLiteral("127.0.0.1:0") : m_host;
    m_process.start(m_binary,
                    {QStringLiteral("--data-dir"),
                     m_dataDir,
                     QStringLiteral("--listen"),
                     listen,
                     QStringLiteral("--password-hash-cost"),
                     QStringLiteral("minimum"),
                     QStringLiteral("--threads"),
                     QStringLiteral("2"),
                     // The scenario reads the server's database file itself.
                     QStringLiteral("--database-exclusive"),
                     QStringLiteral("0")},
                    QProcessEnvironment::systemEnvironment(),
                    m_logFile);
    // The capture runs up to the first whitespace, which yields "host:port".
    static const QRegularExpression listening(QStringLiteral(R"(listening on https://(\S+))"));
    QDeadlineTimer deadline(30'000);
    while (!deadline.hasExpired()) {
        const auto match = listening.match(QString::fromUtf8(readFrom(m_logFile, logStart)));
        if (match.hasMatch()) {
            m_host = match.captured(1);
            return;
        }
        // Stops waiting as soon as the process has ended rather than polling out the 30 seconds.
        if (!m_process.isRunning())
            break;
        QThread::msleep(20);
    }
    throw Failure(QStringLiteral("tandril-server did not start listening; see ") + m_logFile);
}

QString Backend::certificateFile() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("tls/cert.pem"));
}

QString Backend::databaseFile() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("tandril.db"));
}

QString Backend::secret(const QString &name) const
{
    QFile file(QDir(m_dataDir).filePath(QStringLiteral("secrets.conf")));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("the server's secrets file cannot be read"));
    // The first line that starts with the prefix wins; because the line is trimmed first, so is
    // the value.
    const QString prefix = name + QStringLiteral(" = ");
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(prefix))
            return text.mid(prefix.size());
    }
    throw Failure(QStringLiteral("the server's secrets file holds no ") + name);
}

} // namespace tandril::e2e
