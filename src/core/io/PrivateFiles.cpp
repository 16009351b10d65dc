#include "core/io/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

bool isFolder(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeNative(const QByteArray &path)
{
    if (path.isEmpty() || isFolder(path)) return true;
    if (::mkdir(path.constData(), folderMode) == 0) return true;
    if (errno == EEXIST) {
        // Made meanwhile by someone else, or a file in the way.
        if (isFolder(path)) return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) return false;
    if (!makeNative(path.left(slash))) return false;
    if (::mkdir(path.constData(), folderMode) == 0 || (errno == EEXIST && isFolder(path)))
        return true;
    if (errno == EEXIST) errno = ENOTDIR;
    return false;
}

} // namespace

bool makePath(const QString &folder)
{
    QByteArray path = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return makeNative(path);
}

bool createFile(const QString &path)
{
    const QFileInfo info(path);
    if (!makePath(info.absolutePath())) return false;
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                          mode_t(fileMode));
    if (fd < 0) return errno == EEXIST;
    ::close(fd);
    return true;
}

} // namespace PrivateFiles
