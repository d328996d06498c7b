#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

namespace tandril::testing {

// A throwaway self-signed certificate for 127.0.0.1, made with the openssl tool in a temporary folder. Its PEM
// file doubles as the extra CA file the client is told to trust.
class TestCertificate
{
public:
    // Raises a Failure when openssl is missing or fails.
    TestCertificate();

    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QSslCertificate certificate() const { return m_certificate; }
    QSslKey privateKey() const { return m_key; }

private:
    QTemporaryDir m_dir;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace tandril::testing
