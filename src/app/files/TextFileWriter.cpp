#include "app/files/TextFileWriter.h"

#include "core/io/AtomicFileWriter.h"
#include "core/io/FileDescriptor.h"
#include "core/io/FileErrorText.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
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

QString inPlace(const QString &path, QByteArrayView bytes, const struct stat &st)
{
    // The new bytes, whole and synced, in a copy beside the file: a full
    // disk, a quota or a size limit shows here, before the file is touched.
    const QFileInfo info(path);
    QTemporaryFile copy(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    errno = 0;
    if (!copy.open()) return FileErrorText::describe(errno ? errno : EIO);
    int copied = FileDescriptor::writeAll(copy.handle(), bytes, 0);
    if (copied == 0) copied = FileDescriptor::syncData(copy.handle());
    if (copied != 0) return FileErrorText::describe(copied);

    const FileDescriptor::Closer file(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
    if (file.get() < 0) return FileErrorText::describe(errno);
    // Room for the longer text, reserved without changing the file.
    if (bytes.size() > st.st_size &&
        ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return FileErrorText::describe(errno);
    errno = 0;
    const std::optional<QByteArray> old = readAll(file.get(), st.st_size);
    if (!old) return FileErrorText::describe(errno ? errno : EIO);

    const int code = replaceContents(file.get(), bytes);
    if (code == 0) return {};
    if (replaceContents(file.get(), *old) == 0) return FileErrorText::describe(code);
    copy.setAutoRemove(false);
    return FileErrorText::describe(code) +
           QStringLiteral(" Le nouveau contenu est conservé dans « %1 ».").arg(copy.fileName());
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
    if (exists && S_ISREG(st.st_mode) && st.st_nlink > 1) return inPlace(path, bytes, st);

    const std::optional<Attributes> kept = exists ? attributesOf(st) : remembered;
    AtomicFileWriter writer(path);
    bool ok = writer.open() && writer.write(bytes);
    if (ok && kept) {
        // The owner first: giving a file away clears its setuid and setgid bits.
        writer.keepOwner(kept->uid, kept->gid);
        ok = writer.setPermissions(kept->mode);
    }
    ok = ok && writer.commit();
    return ok ? QString() : writer.errorString();
}
