/*
 * Creates what the SQLite open needs, using POSIX calls so permissions are set at creation:
 * missing folders with mode 0700, then the file with mode 0600 if absent.
 */
#include "storage/database_file.h"

#include "tandril/failure.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandril::core {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void makeFolders(const QString &folder)
{
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return;
    // Parents are made first; when path() returns the folder itself, as for a root, recursion ends
    // with an empty string.
    makeFolders(QFileInfo(folder).path() == folder ? QString() : QFileInfo(folder).path());
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST passes, as a folder may appear between the check and mkdir.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Failure(QStringLiteral("Cannot create the folder %1: %2").arg(folder, systemError(errno)));
}

} // namespace

void prepareDatabaseFile(const QString &path)
{
    if (path.isEmpty())
        throw Failure(QStringLiteral("The database path is empty"));
    makeFolders(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot open the database %1: %2").arg(path, systemError(errno)));
    ::close(fd);
}

} // namespace tandril::core
