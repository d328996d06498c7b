/*
 * Turns the build-time version and build number macros into Qt strings.
 */
#include "application/package_info.h"

namespace tandril {

QString appVersion()
{
    return QStringLiteral(TANDRIL_APP_VERSION);
}

QString appBuildNumber()
{
    return QStringLiteral(TANDRIL_BUILD_NUMBER);
}

} // namespace tandril
