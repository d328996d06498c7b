#pragma once

#include "tandril/wire/records.h"

#include <QList>
#include <QString>

#include <mutex>

namespace tandril::core {

// The uploads and downloads in flight, as the transfer overlay polls them. A running transfer is reported with
// its latest progress at every poll; a finished one ("done" or "error") is reported by the next poll and then
// forgotten. Safe to use from any thread.
class TransferRegistry
{
public:
    enum class Direction
    {
        Upload,
        Download
    };

    // Starts a transfer and returns its id. total is -1 when unknown.
    QString begin(const QString &filename, Direction direction, qint64 total);
    // Records progress; a total of -1 keeps the one known. Progress never moves backwards.
    void progress(const QString &id, qint64 done, qint64 total = -1);
    void finish(const QString &id);
    void fail(const QString &id, const QString &error);

    // What the overlay shows now, in order of start.
    QList<records::TransferProgressDto> poll();

private:
    struct Entry
    {
        records::TransferProgressDto record;
        bool finished = false;
    };
    Entry *find(const QString &id);
    void trimFinished();

    std::mutex m_lock;
    QList<Entry> m_entries;
};

// Reports a transfer as failed when it is left without being finished (an exception, a cancelled coroutine).
class TransferScope
{
public:
    TransferScope(TransferRegistry &registry,
                  const QString &filename,
                  TransferRegistry::Direction direction,
                  qint64 total)
        : m_registry(registry), m_id(registry.begin(filename, direction, total))
    {}
    ~TransferScope()
    {
        if (!m_ended)
            m_registry.fail(m_id, QStringLiteral("Interrupted"));
    }
    TransferScope(const TransferScope &) = delete;
    TransferScope &operator=(const TransferScope &) = delete;

    const QString &id() const { return m_id; }
    void progress(qint64 done, qint64 total = -1) { m_registry.progress(m_id, done, total); }
    void finish()
    {
        m_ended = true;
        m_registry.finish(m_id);
    }
    void fail(const QString &error)
    {
        m_ended = true;
        m_registry.fail(m_id, error);
    }

private:
    TransferRegistry &m_registry;
    QString m_id;
    bool m_ended = false;
};

} // namespace tandril::core
