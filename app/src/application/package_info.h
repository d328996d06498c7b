#pragma once

#include <QString>

namespace tandril {

// The running application's version ("0.1.0") and build number ("1"), fixed when it is built.
QString appVersion();
QString appBuildNumber();

} // namespace tandril
