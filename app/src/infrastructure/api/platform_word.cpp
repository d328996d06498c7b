/*
 * Fixes the platform word at compile time. Any platform other than Windows or macOS reports
 * "linux".
 */
#include "infrastructure/api/platform_word.h"

namespace tandril {

QString platformWord()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace tandril
