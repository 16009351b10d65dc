#include "core/io/RegularFile.h"

#include "core/io/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFile::Result failure(RegularFile::Status status, int error = 0)
{
    return {status, {}, error, {}};
}

// A large buffer is filled in one go: backed by huge pages where the kernel
// gives them on request, it costs a page fault per 2 MiB instead of one per
// 4 KiB (a 20 MB notes file: some 5,000 faults fewer). Only a hint.
void adviseHugePages(QByteArray &buffer)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr huge = 2 * 1024 * 1024;
    if (quintptr(buffer.size()) < 4 * huge) return;
    const quintptr start = quintptr(buffer.data());
    const quintptr begin = (start + huge - 1) & ~(huge - 1);
    const quintptr end = (start + quintptr(buffer.size())) & ~(huge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer);
#endif
}

} // namespace

RegularFile::Result RegularFile::read(const QString &path, qint64 limit)
{
    return readNative(QFile::encodeName(path), limit);
}

RegularFile::Result RegularFile::readNative(const QByteArray &path, qint64 limit,
                                            const Hooks &hooks)
{
    limit = qBound(qint64(0), limit, noLimit);
    // A first look at the path tells a missing file from one that cannot be
    // looked at, and spares opening what is plainly not a regular file
    // (opening some devices has effects of its own). It decides nothing
    // else: the path may change before the open.
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        const int code = errno;
        return failure(code == ENOENT || code == ENOTDIR ? Status::Missing : Status::Inaccessible,
                       code);
    }
    if (!S_ISREG(st.st_mode)) return failure(Status::NotRegular);
    if (st.st_size > limit) return failure(Status::TooLarge);

    if (hooks.beforeOpen) hooks.beforeOpen();
    // O_NONBLOCK: should the path have become a FIFO meanwhile, open must not
    // wait for a writer. O_NOCTTY: nor may a terminal become ours.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failure(Status::Unreadable, errno);
    const FileDescriptor::Closer closer(fd);
    if (::fstat(fd, &st) != 0) return failure(Status::Unreadable, errno);
    if (!S_ISREG(st.st_mode)) return failure(Status::NotRegular);
    if (st.st_size > limit) return failure(Status::TooLarge);

    if (hooks.beforeRead) hooks.beforeRead();
    // One byte more than the size: a file that grew meanwhile is noticed
    // without growing the buffer when it did not. The size may also be 0 for
    // files whose contents are generated, so reading goes on to the end.
    QByteArray data;
    data.resize(qsizetype(st.st_size) + 1);
    adviseHugePages(data);
    qint64 used = 0;
    while (used <= limit) {
        if (used == data.size()) data.resize(qsizetype(qMin(limit + 1, used + 65536)));
        const ssize_t n = ::read(fd, data.data() + used, size_t(data.size() - used));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure(Status::Unreadable, errno);
        }
        used += n;
    }
    if (used > limit) return failure(Status::TooLarge);
    data.resize(qsizetype(used));
    return {Status::Read, std::move(data), 0, FileStamp::fromStatus(st)};
}
