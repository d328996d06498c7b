#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tandril::e2e {

// One row of a device's history as its database holds it.
struct HistoryRow
{
    QString id;
    QString contentType;
    QString contentHash;
    QString previewText;
    QString fileName;
    QString originDeviceId;
    QString groupId;
    qint64 createdAtMs = 0;
    bool pinned = false;
};

// Reads a device's database read-only while the device runs: the history, and settings.
class HistoryFile
{
public:
    explicit HistoryFile(QString databasePath) : m_path(std::move(databasePath)) {}

    // Every item, newest first; empty while the database does not exist yet.
    QList<HistoryRow> items() const;
    std::optional<HistoryRow> itemWithPreview(const QString &previewText) const;
    std::optional<HistoryRow> itemWithHash(const QString &contentHash) const;
    // A setting's value; "" when it is not set.
    QString setting(const QString &key) const;
    // Events and changes queued on the device and not yet accepted by the server.
    int queuedEvents() const;

private:
    QString m_path;
};

// How many events the server's database holds about an item, and in all.
int serverEventsAbout(const QString &serverDatabase, const QString &itemId);
int serverEvents(const QString &serverDatabase);

} // namespace tandril::e2e
