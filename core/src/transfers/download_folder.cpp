/*
 * Gives every download its own new folder under the root, writes it to a hidden partial file and
 * renames that file on commit, and prunes old download folders before each new one. place()
 * creates the root, prunes, then returns a Placement that owns the open partial file; the caller
 * writes through file() and calls commit(). A Placement destroyed without a commit deletes its
 * partial file and its folder.
 */
#include "transfers/download_folder.h"

#include "transfers/safe_file_name.h"

#include "tandril/failure.h"

#include <QDir>
#include <QStandardPaths>
#include <QUuid>

namespace tandril::core {

DownloadFolder::DownloadFolder(QString root) : m_root(std::move(root)) {}

QString DownloadFolder::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/downloads");
}

namespace {

struct StoredDownload
{
    QString path;
    QDateTime modified;
    qint64 bytes = 0;
};

// The downloads under root, oldest first. Each is a folder made by place(); nothing else is looked at.
QList<StoredDownload> storedDownloads(const QString &root)
{
    QList<StoredDownload> found;
    // QDir::Time lists newest first, and the prepend below reverses that, so the list comes out
    // oldest first, which prune's early break depends on. Symlinked folders are skipped and hidden
    // ones are included.
    const QFileInfoList folders =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Time);
    for (const QFileInfo &folder : folders) {
        StoredDownload download{folder.absoluteFilePath(), folder.lastModified(), 0};
        for (const QFileInfo &file : QDir(download.path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            download.bytes += file.size();
        found.prepend(download);
    }
    return found;
}

} // namespace

int DownloadFolder::prune(const QDateTime &now, qint64 totalBytesLimit, qint64 maxAge, qint64 keepYoungerThan) const
{
    const QList<StoredDownload> downloads = storedDownloads(m_root);
    qint64 total = 0;
    for (const StoredDownload &download : downloads)
        total += download.bytes;
    int removed = 0;
    // The total is summed once and lowered only for folders actually removed, so a folder that
    // fails to go still counts against the limit for the later ones. Example with a 1 GiB limit:
    // folders of 700 MB (2 days old) and 500 MB (3 hours old) total 1.2 GB, so the older one goes
    // and the total drops to 500 MB; the younger one then passes both checks and stays.
    for (const StoredDownload &download : downloads) {
        const qint64 age = download.modified.secsTo(now);
        if (age < keepYoungerThan)
            break; // oldest first: the rest are younger still
        if (age <= maxAge && total <= totalBytesLimit)
            continue;
        if (QDir(download.path).removeRecursively()) {
            total -= download.bytes;
            ++removed;
        }
    }
    return removed;
}

std::unique_ptr<DownloadFolder::Placement> DownloadFolder::place(const QString &name)
{
    if (!QDir().mkpath(m_root))
        throw Failure(QStringLiteral("Cannot create the download folder"));
    // Pruning runs before the new folder exists, so it can never remove the download being placed.
    prune(QDateTime::currentDateTimeUtc());
    // Access is narrowed to the owner on every call, including for a root that already existed.
    QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::unique_ptr<Placement> placement(new Placement);
    placement->m_folder = m_root + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // mkdir fails when the folder exists: nobody else's files can be in it.
    if (!QDir().mkdir(placement->m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw Failure(QStringLiteral("Cannot create a folder for the download"));
    const QString safe = safeFileName(name);
    placement->m_finalPath = placement->m_folder + u'/' + safe;
    // The partial file has a fixed hidden name, and NewOnly makes the open fail rather than reuse
    // an existing file.
    placement->m_partial = std::make_unique<QFile>(placement->m_folder + QStringLiteral("/.partial"));
    if (!placement->m_partial->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Failure(QStringLiteral("Cannot create the download file: ") + placement->m_partial->errorString());
    return placement;
}

QString DownloadFolder::Placement::commit()
{
    // The flush is checked before the close so that a write error becomes a Failure and is not
    // lost.
    if (!m_partial->flush())
        throw Failure(QStringLiteral("Cannot write the download: ") + m_partial->errorString());
    m_partial->close();
    // The folder is new and ours, so nothing can be waiting under the final name; rename refuses to replace anyway.
    if (!m_partial->rename(m_finalPath))
        throw Failure(QStringLiteral("Cannot name the download: ") + m_partial->errorString());
    // This is set only after the rename succeeds, so after a failed commit the destructor still
    // cleans up.
    m_committed = true;
    return m_finalPath;
}

DownloadFolder::Placement::~Placement()
{
    // A null m_partial means place() threw before the partial file was made, so there is nothing
    // to remove.
    if (m_committed || !m_partial)
        return;
    m_partial->close();
    m_partial->remove();
    // rmdir removes only an empty folder, which it is once the partial file has gone.
    QDir().rmdir(m_folder);
}

} // namespace tandril::core
