#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tandril::testing {

// The real backend, started on 127.0.0.1 with a port of its own choosing and a fresh data folder. It stops when
// this object goes, and also when the test process dies.
class RealServer
{
public:
    // Raises a Failure when the server does not come up.
    explicit RealServer(const QString &binary);
    ~RealServer();

    QString host() const { return m_host; } // "127.0.0.1:port"
    QString certificateFile() const;        // the server's self-signed certificate
    QString mailOutbox() const;             // where the server writes its e-mails

private:
    QTemporaryDir m_dataDir;
    QProcess m_process;
    QString m_host;
};

} // namespace tandril::testing
