/*
 * Keeps a locked list of transfer entries in start order. begin appends a running entry under a
 * fresh UUID, progress updates it, and finish or fail end it; once an entry has ended, later calls
 * for it are ignored. poll copies every entry and then drops the finished ones, so a running
 * transfer appears at every poll and a finished one at the next poll only. Finished entries that
 * no poll collects are capped by dropping the oldest.
 */
#include "transfers/transfer_registry.h"

#include <QUuid>

namespace tandril::core {

namespace {
// Finished transfers nobody polled for are kept up to this many, oldest dropped first.
constexpr qsizetype maxUnreportedFinished = 100;
} // namespace

QString TransferRegistry::begin(const QString &filename, Direction direction, qint64 total)
{
    Entry entry;
    entry.record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.record.filename = filename;
    entry.record.direction = direction == Direction::Upload ? QStringLiteral("upload") : QStringLiteral("download");
    entry.record.bytesDone = 0;
    entry.record.bytesTotal = total;
    entry.record.state = QStringLiteral("running");
    // The record is filled in before the lock is taken, because only the append needs it.
    std::lock_guard guard(m_lock);
    m_entries.append(entry);
    return entry.record.id;
}

TransferRegistry::Entry *TransferRegistry::find(const QString &id)
{
    for (Entry &entry : m_entries) {
        if (entry.record.id == id)
            return &entry;
    }
    return nullptr;
}

void TransferRegistry::progress(const QString &id, qint64 done, qint64 total)
{
    std::lock_guard guard(m_lock);
    Entry *entry = find(id);
    // Unknown ids and ended transfers are ignored, so a late progress report cannot change a
    // finished entry.
    if (!entry || entry->finished)
        return;
    if (total >= 0)
        entry->record.bytesTotal = total;
    // bytesDone only grows: a report of 300 followed by one of 200 keeps 300.
    entry->record.bytesDone = std::max<std::int64_t>(entry->record.bytesDone, done);
}

void TransferRegistry::finish(const QString &id)
{
    std::lock_guard guard(m_lock);
    Entry *entry = find(id);
    if (!entry || entry->finished)
        return;
    entry->finished = true;
    entry->record.state = QStringLiteral("done");
    // A finished transfer with a known total shows as complete; with a total of -1, the last
    // progress count stays.
    if (entry->record.bytesTotal >= 0)
        entry->record.bytesDone = entry->record.bytesTotal;
    trimFinished();
}

void TransferRegistry::trimFinished()
{
    qsizetype finished = 0;
    for (const Entry &e : m_entries)
        finished += e.finished ? 1 : 0;
    // This runs after each entry is marked finished, and poll clears all finished entries, so the
    // count exceeds the cap by at most one. One removal is therefore enough: the 101st unpolled
    // finished transfer drops the oldest finished one.
    if (finished > maxUnreportedFinished) {
        const auto oldest = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry &e) { return e.finished; });
        m_entries.erase(oldest);
    }
}

void TransferRegistry::fail(const QString &id, const QString &error)
{
    std::lock_guard guard(m_lock);
    Entry *entry = find(id);
    if (!entry || entry->finished)
        return;
    entry->finished = true;
    entry->record.state = QStringLiteral("error");
    entry->record.error = error;
    trimFinished();
}

QList<records::TransferProgressDto> TransferRegistry::poll()
{
    std::lock_guard guard(m_lock);
    QList<records::TransferProgressDto> out;
    out.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        out.append(entry.record);
    // Finished entries are removed only after they have been copied, so each one is reported once.
    m_entries.removeIf([](const Entry &entry) { return entry.finished; });
    return out;
}

} // namespace tandril::core
