#include "core/io/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace FileDescriptor {

int writeAll(int fd, QByteArrayView bytes, off_t at)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n =
            at < 0 ? ::write(fd, data, size_t(left)) : ::pwrite(fd, data, size_t(left), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A regular file never accepts nothing without an error; do not loop
        // on it.
        if (n == 0) return EIO;
        data += n;
        left -= n;
        if (at >= 0) at += n;
    }
    return 0;
}

int syncData(int fd)
{
    if (::fdatasync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

Closer::~Closer()
{
    if (m_fd >= 0) ::close(m_fd);
}

} // namespace FileDescriptor
