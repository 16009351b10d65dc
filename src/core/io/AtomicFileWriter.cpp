#include "core/io/AtomicFileWriter.h"

#include "core/io/FileDescriptor.h"
#include "core/io/FileErrorText.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

AtomicFileWriter::AtomicFileWriter(QString path) : m_path(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter()
{
    cancel();
}

bool AtomicFileWriter::open()
{
    if (m_used || failed()) return false;
    m_used = true;
    // QSaveFile refuses a folder with an English text and no errno.
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        fail(EISDIR);
        return false;
    }
    auto file = std::make_unique<QSaveFile>(m_path);
    // QSaveFile reports only a text, but the failing system call leaves its
    // errno behind; cleared first so that a stale value is never taken.
    errno = 0;
    // Unbuffered: no byte may wait in a Qt buffer for a flush whose failure
    // commit() would ignore.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int code = errno;
        fail(code, file->errorString());
        return false;
    }
    m_file = std::move(file);
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (!m_file) return false;
    m_synced = false;
    // Straight to the descriptor rather than through QSaveFile::write: Qt
    // turns a failure into a text and drops the errno.
    if (const int code = FileDescriptor::writeAll(m_file->handle(), bytes)) {
        fail(code);
        return false;
    }
    return true;
}

bool AtomicFileWriter::keepOwner(unsigned uid, unsigned gid)
{
    if (!m_file) return false;
    const int fd = m_file->handle();
    // Not root: perhaps the group alone, for a member of it; else nothing.
    if (::fchown(fd, uid_t(uid), gid_t(gid)) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(fd, uid_t(-1), gid_t(gid));
    }
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_uid == uid_t(uid) && st.st_gid == gid_t(gid);
}

bool AtomicFileWriter::setPermissions(unsigned mode)
{
    if (!m_file) return false;
    if (::fchmod(m_file->handle(), mode_t(mode & 07777)) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

bool AtomicFileWriter::sync()
{
    if (!m_file) return false;
    if (m_synced) return true;
    // Nothing is buffered, but a failed flush must stop the replace all the same.
    if (!m_file->flush()) {
        fail(0, m_file->errorString());
        return false;
    }
    // QSaveFile::commit() syncs too but ignores a failure; where write-back
    // errors surface only here (NFS, some quotas), the file is not complete.
    if (const int code = FileDescriptor::syncData(m_file->handle())) {
        fail(code);
        return false;
    }
    m_synced = true;
    return true;
}

std::optional<FileStamp> AtomicFileWriter::stamp() const
{
    struct stat st;
    if (!m_file || ::fstat(m_file->handle(), &st) != 0) return std::nullopt;
    return FileStamp::fromStatus(st);
}

bool AtomicFileWriter::commit()
{
    if (!sync()) return false;
    errno = 0;
    if (!m_file->commit()) {
        // commit() has already removed the temporary file.
        const int code = errno;
        const QString qtText = m_file->errorString();
        m_file.reset();
        fail(code, qtText);
        return false;
    }
    m_file.reset();
    return true;
}

void AtomicFileWriter::cancel()
{
    if (!m_file) return;
    m_file->cancelWriting();
    // The destructor removes the temporary file, now marked as cancelled.
    m_file.reset();
}

void AtomicFileWriter::fail(int code, const QString &qtText)
{
    if (!m_failed) {
        m_failed = true;
        m_errorCode = code;
        m_error = FileErrorText::known(code);
        if (m_error.isNull()) m_error = qtText.isEmpty() ? FileErrorText::describe(code) : qtText;
    }
    cancel();
}

bool AtomicFileWriter::writeFile(const QString &path, QByteArrayView bytes, QString *error,
                                 std::optional<unsigned> mode)
{
    AtomicFileWriter writer(path);
    const bool ok = writer.open() && (!mode || writer.setPermissions(*mode)) &&
                    writer.write(bytes) && writer.commit();
    if (!ok && error) *error = writer.errorString();
    return ok;
}
