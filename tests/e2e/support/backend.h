#pragma once

#include "support/child_process.h"

#include <QString>

namespace tandril::e2e {

// The real tandril-server on its embedded defaults (SQLite, generated certificate and secrets, embedded object
// store) in a data folder of the scenario's, listening on 127.0.0.1. It keeps its port across restarts so that
// the devices find it again.
class Backend
{
public:
    Backend(QString binary, QString dataDir, QString logFile);

    // Starts the server (on a free port the first time, on the same port afterwards) and waits until it listens.
    void start();
    // Ends the server with SIGKILL, as a crash would.
    void crash() { m_process.kill(); }
    void stop() { m_process.stop(); }

    QString host() const { return m_host; } // "127.0.0.1:PORT"
    QString certificateFile() const;
    QString databaseFile() const; // the embedded SQLite store
    // A value the server generated into its secrets file on first start ("s3_access_key", ...).
    QString secret(const QString &name) const;
    QString logFile() const { return m_logFile; }

private:
    QString m_binary;
    QString m_dataDir;
    QString m_logFile;
    QString m_host;
    ChildProcess m_process;
};

} // namespace tandril::e2e
