#pragma once

#include <QtGlobal>

struct stat;

// What a file was when this process last read or wrote it. Another program
// that puts a new file in its place (a rename, as most editors and sync tools
// do) changes the inode; one that rewrites it in place changes its size or
// its modification time. When only those differ, the hash of the bytes tells
// whether the contents did too (a `touch`, or the same bytes written back).
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;   // since the epoch
    quint64 contentHash = 0; // ContentHash of the bytes; 0 until computed

    // The attributes of a file's status, with no hash.
    static FileStamp fromStatus(const struct stat &status);
    // Same file, size and modification time: taken as the same bytes.
    bool sameAttributes(const FileStamp &other) const;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
