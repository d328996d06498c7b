#pragma once

#include <string>

namespace tandril::server {

// Writes a new P-256 key (owner-only) and a self-signed certificate for localhost and 127.0.0.1.
void writeSelfSignedCertificate(const std::string &certificateFile, const std::string &keyFile);

} // namespace tandril::server
