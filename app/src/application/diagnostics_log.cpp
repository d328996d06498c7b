/*
 * Appends lines stamped with the injected clock's local time to an in-memory list, dropping the
 * oldest so that at most maxLines remain.
 */
#include "application/diagnostics_log.h"

namespace tandril {

DiagnosticsLog::DiagnosticsLog(std::function<QDateTime()> now) : m_now(std::move(now)) {}

DiagnosticsLog &DiagnosticsLog::instance()
{
    static DiagnosticsLog log;
    return log;
}

void DiagnosticsLog::log(const QString &message)
{
    const QString stamp = m_now().toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    m_lines.append(stamp + QStringLiteral(" [app] ") + message);
    while (m_lines.size() > maxLines)
        m_lines.removeFirst();
}

} // namespace tandril
