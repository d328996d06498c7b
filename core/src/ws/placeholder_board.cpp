/*
 * Keeps the placeholder list under one mutex, with at most one entry per itemId. announce replaces
 * or appends, arrived and clear remove, and current drops expired entries before returning a copy
 * of the list.
 */
#include "ws/placeholder_board.h"

namespace tandril::core {

void PlaceholderBoard::announce(const records::IncomingPlaceholderDto &placeholder)
{
    std::lock_guard guard(m_lock);
    for (records::IncomingPlaceholderDto &entry : m_entries) {
        if (entry.itemId == placeholder.itemId) {
            // Announcing an item again replaces its entry and so restarts its timeout.
            entry = placeholder;
            return;
        }
    }
    m_entries.append(placeholder);
}

void PlaceholderBoard::arrived(const QString &itemId)
{
    std::lock_guard guard(m_lock);
    m_entries.removeIf([&](const records::IncomingPlaceholderDto &entry) { return entry.itemId == itemId; });
}

void PlaceholderBoard::clear()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
}

QList<records::IncomingPlaceholderDto> PlaceholderBoard::current(qint64 nowMs)
{
    std::lock_guard guard(m_lock);
    m_entries.removeIf(
        [&](const records::IncomingPlaceholderDto &entry) { return nowMs - entry.receivedAtMs > m_timeoutMs; });
    return m_entries;
}

} // namespace tandril::core
