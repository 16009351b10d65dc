#pragma once

#include <QByteArrayView>

#include <sys/types.h>

// Writing through a file descriptor rather than a Qt device, whose failures
// are texts without the errno that alone tells a full disk from a quota or a
// size limit. Each call returns 0, or the errno of the call that failed.
namespace FileDescriptor {

// Writes every byte of `bytes`: at the descriptor's offset, or from offset
// `at` when it is not negative. A short write is followed by another for the
// rest, so that the call that fails reports the cause; one that writes
// nothing without an error gives EIO.
int writeAll(int fd, QByteArrayView bytes, off_t at = -1);

// Has the written bytes on disk (fdatasync). A file system without sync
// support (EINVAL) is no failure.
int syncData(int fd);

// Closes a descriptor when it goes; a negative one (a failed open) is left
// alone.
class Closer {
public:
    explicit Closer(int fd) : m_fd(fd) {}
    ~Closer();
    Closer(const Closer &) = delete;
    Closer &operator=(const Closer &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace FileDescriptor
