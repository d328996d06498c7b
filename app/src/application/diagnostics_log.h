#pragma once

#include <QDateTime>
#include <QStringList>

#include <functional>

namespace tandril {

// An in-memory log of the newest 500 sync diagnostics lines, oldest first, each "hh:mm:ss.zzz [app] " followed by
// the message in local time. Not persisted; nothing shows it to the user.
class DiagnosticsLog
{
public:
    static constexpr qsizetype maxLines = 500;

    explicit DiagnosticsLog(std::function<QDateTime()> now = &QDateTime::currentDateTime);

    // The one log of the process.
    static DiagnosticsLog &instance();

    void log(const QString &message);

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::function<QDateTime()> m_now;
    QStringList m_lines;
};

} // namespace tandril
