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

// Makes the one folder `path`, or finds one there (made meanwhile by
// someone else). False with errno set: ENOTDIR for something else in the
// way, ENOENT when the parent is missing.
bool makeOne(const QByteArray &path)
{
    if (::mkdir(path.constData(), folderMode) == 0) return true;
    if (errno != EEXIST) return false;
    if (isFolder(path)) return true;
    errno = ENOTDIR;
    return false;
}

bool makeNative(const QByteArray &path)
{
    if (path.isEmpty() || isFolder(path)) return true;
    if (makeOne(path)) return true;
    if (errno != ENOENT) return false;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) return false;
    return makeNative(path.left(slash)) && makeOne(path);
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
