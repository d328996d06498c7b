#pragma once

#include <QSslConfiguration>

namespace tandril::core {

// The TLS settings of every connection the core opens: certificates are verified against the system's
// authorities and, in addition, those in the PEM file named by TANDRIL_CA_FILE (a self-hosted server's own CA).
// Read once per process.
const QSslConfiguration &tlsConfiguration();

} // namespace tandril::core
