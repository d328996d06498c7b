/*
 * Makes a throwaway self-signed certificate by running the openssl command-line tool inside the
 * object's own temporary folder, then loads the two files it wrote back into Qt types. All the
 * work happens in the constructor. It waits for openssl, raises a Failure carrying openssl's error
 * output when the run fails, and only then reads cert.pem and key.pem.
 */
#include "support/test_certificate.h"

#include <tandril/failure.h>

#include <QFile>
#include <QProcess>

namespace tandril::testing {

TestCertificate::TestCertificate()
{
    // The working directory is the temporary folder, so the relative names key.pem and cert.pem
    // given below are written there, and certificateFile() later finds them by the same name.
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"),
                   QStringLiteral("-x509"),
                   QStringLiteral("-newkey"),
                   QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"),
                   QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"),
                   QStringLiteral("key.pem"),
                   QStringLiteral("-out"),
                   QStringLiteral("cert.pem"),
                   QStringLiteral("-days"),
                   QStringLiteral("1"),
                   QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Three different failures are treated the same way: openssl did not end within 60 seconds, it
    // crashed, or it returned a nonzero code. The message includes whatever openssl wrote to
    // standard error.
    if (!openssl.waitForFinished(60'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        throw Failure(QStringLiteral("openssl could not make a test certificate: ") +
                      QString::fromLocal8Bit(openssl.readAllStandardError()));

    const auto certificates = QSslCertificate::fromPath(certificateFile());
    QFile keyFile(m_dir.filePath(QStringLiteral("key.pem")));
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The test certificate cannot be read"));
    m_certificate = certificates.first();
    // The key is read as an elliptic-curve key, which matches the -newkey ec request above.
    m_key = QSslKey(&keyFile, QSsl::Ec);
}

} // namespace tandril::testing
