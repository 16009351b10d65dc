#include "app/files/TextFileWriter.h"

#include "core/io/AtomicFileWriter.h"
#include "core/io/FileDescriptor.h"
#include "core/io/FileErrorText.h"
#include "core/io/PrivateFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file's bytes, or none when they cannot all be read.
std::optional<QByteArray> readAll(int fd, qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += n;
    }
    return bytes;
}

// Replaces the contents of `fd` with `bytes`, synced; 0 or the errno.
int replaceContents(int fd, QByteArrayView bytes)
{
    if (const int code = FileDescriptor::writeAll(fd, bytes, 0)) return code;
    if (::ftruncate(fd, off_t(bytes.size())) != 0) return errno;
    return FileDescriptor::syncData(fd);
}

// Whether the process may make and remove files in `folder`.
bool mayWriteFolder(const QString &folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) ==
           0;
}

// Why a file is written in place rather than replaced.
enum class InPlace {
    links,        // it has other names, which a new file would not have
    closedFolder, // no new file can be made beside it
    owner,        // a new file could not have its owner or group
};

QString inPlace(const QString &path, QByteArrayView bytes, const struct stat &st, InPlace why)
{
    // The new bytes, whole and synced, in a copy beside the file: a full
    // disk, a quota or a size limit shows here, before the file is touched.
    // Beside a file whose folder is closed, no copy can be made: it goes to
    // the user's own cache, private to them, where it stays should the
    // file be left damaged; the room for the file is still reserved below.
    const QFileInfo info(path);
    QString copyName = info.absolutePath() + QStringLiteral("/.") + info.fileName();
    if (why == InPlace::closedFolder) {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
            QStringLiteral("/ondrel/copies");
        if (!PrivateFiles::makePath(folder)) return FileErrorText::describe(errno);
        copyName = folder + u'/' + info.fileName();
    }
    QTemporaryFile copy(copyName + QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!copy.open()) return FileErrorText::describe(errno ? errno : EIO);
    int copied = FileDescriptor::writeAll(copy.handle(), bytes, 0);
    if (copied == 0) copied = FileDescriptor::syncData(copy.handle());
    if (copied != 0) return FileErrorText::describe(copied);

    const FileDescriptor::Closer file(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    if (file.get() < 0) {
        if ((errno == EACCES || errno == EPERM) && why == InPlace::closedFolder)
            return QStringLiteral(
                "Vous n’avez le droit d’écrire ni dans ce fichier ni dans son dossier.");
        return FileErrorText::describe(errno);
    }
    // Room for the longer text, reserved without changing the file.
    if (bytes.size() > st.st_size &&
        ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return FileErrorText::describe(errno);
    errno = 0;
    const std::optional<QByteArray> old = readAll(file.get(), st.st_size);
    if (!old) return FileErrorText::describe(errno ? errno : EIO);

    const int code = replaceContents(file.get(), bytes);
    if (code == 0) {
        // The kernel clears setuid and setgid at a write by anyone but root;
        // the file's owner may set them again.
        struct stat now;
        if (::fstat(file.get(), &now) == 0 && (now.st_mode & 07777) != (st.st_mode & 07777)) {
            [[maybe_unused]] const int kept = ::fchmod(file.get(), st.st_mode & 07777);
        }
        return {};
    }
    if (replaceContents(file.get(), *old) == 0) return FileErrorText::describe(code);
    copy.setAutoRemove(false);
    return FileErrorText::describe(code) +
           QStringLiteral(" ; le nouveau contenu est conservé dans « %1 »").arg(copy.fileName());
}

} // namespace

std::optional<TextFileWriter::Attributes> TextFileWriter::attributesOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return attributesOf(st);
}

std::optional<TextFileWriter::Attributes> TextFileWriter::attributesOf(const struct stat &status)
{
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return Attributes{unsigned(status.st_mode & 07777), unsigned(status.st_uid),
                      unsigned(status.st_gid)};
}

QString TextFileWriter::write(const QString &path, QByteArrayView bytes,
                              const std::optional<Attributes> &remembered)
{
    struct stat st;
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    const bool regular = exists && S_ISREG(st.st_mode);
    if (regular && st.st_nlink > 1) return inPlace(path, bytes, st, InPlace::links);
    if (regular && !mayWriteFolder(QFileInfo(path).absolutePath()))
        return inPlace(path, bytes, st, InPlace::closedFolder);

    const std::optional<Attributes> kept = exists ? attributesOf(st) : remembered;
    AtomicFileWriter writer(path);
    if (!writer.open()) return writer.errorString();
    // The owner first: giving a file away clears its setuid and setgid bits.
    // A file that a new one would take from its owner or group (another
    // user's that the user may write, through its group) keeps them by
    // being written in place.
    if (kept && !writer.keepOwner(kept->uid, kept->gid) && regular) {
        writer.cancel();
        return inPlace(path, bytes, st, InPlace::owner);
    }
    const bool ok =
        writer.write(bytes) && (!kept || writer.setPermissions(kept->mode)) && writer.commit();
    return ok ? QString() : writer.errorString();
}
