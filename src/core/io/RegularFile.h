#pragma once

#include "core/io/FileStamp.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <limits>

// Reads a whole regular file (links followed), and nothing else: a folder,
// FIFO, device or socket is never read, a FIFO never blocks the caller, and
// no more than a given number of bytes is ever held. The verdict comes from
// the opened descriptor, so a path replaced between the look and the open is
// judged by what was actually opened.
class RegularFile {
public:
    enum class Status {
        Read,         // data holds the whole file
        Missing,      // nothing at the path, or a dangling link
        Inaccessible, // the path cannot be looked at, so whether a file is there is unknown
        NotRegular,   // a folder, FIFO, device or socket (also behind a link)
        TooLarge,     // more than the limit, also when it grew past it while being read
        Unreadable,   // a regular file that could not be opened or read
    };

    struct Result {
        Status status = Status::Unreadable;
        QByteArray data; // the contents when Read, else empty
        int error = 0;   // errno for Missing, Inaccessible and Unreadable
        // The opened file's attributes when Read (no hash), else none.
        FileStamp stamp;

        bool ok() const { return status == Status::Read; }
    };

    // Points where another process may change the file, for tests to act at.
    struct Hooks {
        // The path was found to be a regular file within the limit; nothing
        // is open yet.
        std::function<void()> beforeOpen;
        // The opened file was found regular and within the limit; nothing
        // has been read yet.
        std::function<void()> beforeRead;
    };

    static constexpr qint64 noLimit = std::numeric_limits<qint64>::max() - 1;

    // Reads at most `limit` bytes; a larger file gives TooLarge.
    static Result read(const QString &path, qint64 limit);
    // The same for a path in the file system's own bytes (as readdir gives it).
    static Result readNative(const QByteArray &path, qint64 limit, const Hooks &hooks = {});
};
