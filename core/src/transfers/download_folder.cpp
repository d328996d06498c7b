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

std::unique_ptr<DownloadFolder::Placement> DownloadFolder::place(const QString &name)
{
    if (!QDir().mkpath(m_root))
        throw Failure(QStringLiteral("Cannot create the download folder"));
    QFile::setPermissions(m_root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::unique_ptr<Placement> placement(new Placement);
    placement->m_folder = m_root + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // mkdir fails when the folder exists: nobody else's files can be in it.
    if (!QDir().mkdir(placement->m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw Failure(QStringLiteral("Cannot create a folder for the download"));
    const QString safe = safeFileName(name);
    placement->m_finalPath = placement->m_folder + u'/' + safe;
    placement->m_partial = std::make_unique<QFile>(placement->m_folder + QStringLiteral("/.partial"));
    if (!placement->m_partial->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Failure(QStringLiteral("Cannot create the download file: ") + placement->m_partial->errorString());
    return placement;
}

QString DownloadFolder::Placement::commit()
{
    if (!m_partial->flush())
        throw Failure(QStringLiteral("Cannot write the download: ") + m_partial->errorString());
    m_partial->close();
    // The folder is new and ours, so nothing can be waiting under the final name; rename refuses to replace anyway.
    if (!m_partial->rename(m_finalPath))
        throw Failure(QStringLiteral("Cannot name the download: ") + m_partial->errorString());
    m_committed = true;
    return m_finalPath;
}

DownloadFolder::Placement::~Placement()
{
    if (m_committed || !m_partial)
        return;
    m_partial->close();
    m_partial->remove();
    QDir().rmdir(m_folder);
}

} // namespace tandril::core
