#pragma once

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <csignal>

namespace tandril::testing {

// A self-signed certificate for 127.0.0.1 made with the openssl tool; the test trusts it as its own CA.
inline bool makeLoopbackCertificate(const QString &keyPath, const QString &certPath)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"),
                   QStringLiteral("-x509"),
                   QStringLiteral("-newkey"),
                   QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"),
                   QStringLiteral("-nodes"),
                   QStringLiteral("-days"),
                   QStringLiteral("2"),
                   QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"),
                   keyPath,
                   QStringLiteral("-out"),
                   certPath});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

// s3rver (npm) on 127.0.0.1 with one bucket, over TLS when given a key and certificate. It listens on a port the
// system picks and ends when this object goes away, or by itself when the test process dies (its standard input
// closes).
class S3rverProcess
{
public:
    bool start(const QString &bucket, const QString &keyPath = {}, const QString &certPath = {})
    {
        QStringList args{QStringLiteral(S3RVER_RUN), m_data.path(), bucket};
        if (!keyPath.isEmpty())
            args << keyPath << certPath;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("node"), args);
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000))
                return false;
        }
        m_port = QJsonDocument::fromJson(m_process.readLine()).object().value(QStringLiteral("port")).toInt();
        return m_port > 0;
    }

    ~S3rverProcess() { stop(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

    int port() const { return m_port; }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    int m_port = 0;
};

} // namespace tandril::testing
