#pragma once

#include "config/config.h"

namespace tandril::server {

// Fills what the configuration left open from the data folder, creating it on first start: the SQLite database
// path, a self-signed certificate, the secrets file (owner-only) and the mail outbox path. Throws
// std::runtime_error when something is missing that only a data folder could provide.
void prepareDataDir(Config &config);

} // namespace tandril::server
