#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <memory>

namespace tandril::core {

// Where downloaded content lands: the application's own cache folder ("<cache>/downloads"). Every download gets a
// fresh folder of its own, so a file keeps the name it was given (made safe) and never replaces another file.
//
// Old downloads are pruned before each new one: a download's folder goes once it is older than maxAge (the links
// it came from have expired by then), and while all of them together exceed maxTotalBytes the oldest go first. A
// folder younger than keepYoungerThan always stays: its file may be on the clipboard or open in an application.
class DownloadFolder
{
public:
    static constexpr qint64 maxAgeSeconds = 7 * 24 * 3600;
    static constexpr qint64 maxTotalBytes = qint64(1) << 30;
    static constexpr qint64 keepYoungerThanSeconds = 3600;

    explicit DownloadFolder(QString root = defaultRoot());
    static QString defaultRoot();
    const QString &root() const { return m_root; }

    // One download in progress: written to a partial file, moved to its name when complete.
    class Placement
    {
    public:
        QFile &file() { return *m_partial; }
        const QString &finalPath() const { return m_finalPath; }
        // Closes and renames the partial file to its final name; throws Failure when that fails.
        QString commit();
        // Removes what was written (also done when a placement is dropped uncommitted).
        ~Placement();

    private:
        friend class DownloadFolder;
        Placement() = default;
        QString m_folder;
        QString m_finalPath;
        std::unique_ptr<QFile> m_partial;
        bool m_committed = false;
    };

    // Prepares a file for content that came with the given name; throws Failure when the folder cannot be made.
    std::unique_ptr<Placement> place(const QString &name);

    // Removes old downloads as described above, judged by each folder's modification time against now; limits
    // are in bytes and seconds. Returns how many downloads were removed.
    int prune(const QDateTime &now,
              qint64 totalBytesLimit = maxTotalBytes,
              qint64 maxAge = maxAgeSeconds,
              qint64 keepYoungerThan = keepYoungerThanSeconds) const;

private:
    QString m_root;
};

} // namespace tandril::core
