#pragma once

#include "tandril/wire/records.h"

#include <QList>
#include <QString>

#include <mutex>

namespace tandril::core {

// Items another device announced whose content has not arrived yet. One entry per item; an entry goes when the
// item arrives or when it is older than the timeout (the sender may have gone away). Times are milliseconds
// since the epoch, passed in by the caller. Safe to use from any thread.
class PlaceholderBoard
{
public:
    static constexpr qint64 defaultTimeoutMs = 120000;
    explicit PlaceholderBoard(qint64 timeoutMs = defaultTimeoutMs) : m_timeoutMs(timeoutMs) {}

    void announce(const records::IncomingPlaceholderDto &placeholder);
    void arrived(const QString &itemId);
    void clear();
    QList<records::IncomingPlaceholderDto> current(qint64 nowMs);

private:
    std::mutex m_lock;
    qint64 m_timeoutMs;
    QList<records::IncomingPlaceholderDto> m_entries;
};

} // namespace tandril::core
