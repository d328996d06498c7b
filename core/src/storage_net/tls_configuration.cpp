/*
 * Builds the TLS configuration once per process. Peers are verified against the default
 * authorities plus any PEM certificates in the file named by TANDRIL_CA_FILE.
 */
#include "storage_net/tls_configuration.h"

#include <QSslCertificate>
#include <QtDebug>

namespace tandril::core {

namespace {

QSslConfiguration build()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = qEnvironmentVariable("TANDRIL_CA_FILE");
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
        // An unreadable file only logs a warning; the configuration is still built, with no extra
        // authorities.
        if (extra.isEmpty())
            qWarning("app_core: TANDRIL_CA_FILE names no readable PEM certificate; only system authorities apply");
        config.addCaCertificates(extra);
    }
    return config;
}

} // namespace

const QSslConfiguration &tlsConfiguration()
{
    // The function-local static is initialised on the first call only, so later changes to
    // TANDRIL_CA_FILE have no effect.
    static const QSslConfiguration config = build();
    return config;
}

} // namespace tandril::core
