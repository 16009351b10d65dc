#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

struct stat;

// Writes a text file's new bytes so that nothing the user did not ask for
// changes: the permission bits, the owner and group, and every hard link to
// the file.
//
// A file with one name is replaced atomically: the bytes go to a temporary
// file beside it, which takes the file's owner, group and mode, and then its
// place. A file that cannot be replaced so is written in place: one with
// more names than one (a new file would split it from the others), one in a
// folder where the user may not make files, and one whose owner or group a
// new file made by this user could not have (another user's file the user
// may write through its group). In place, the new bytes are first whole and
// synced in a copy (beside the file, or in the user's cache when its folder
// is closed) and the room for them is reserved: a failure before that leaves
// the old bytes untouched; a write error in place puts them back, and should
// that fail too the copy stays for the user.
class TextFileWriter {
public:
    // What a file had on disk.
    struct Attributes {
        unsigned mode = 0644; // permission bits, st_mode & 07777
        unsigned uid = 0;
        unsigned gid = 0;
        friend bool operator==(const Attributes &, const Attributes &) = default;
    };

    // The attributes of the regular file at `path`; none otherwise.
    static std::optional<Attributes> attributesOf(const QString &path);
    // The same from a status already taken.
    static std::optional<Attributes> attributesOf(const struct stat &status);

    // Writes `bytes` to `path`. A missing file is made with `remembered`
    // (what it had when last seen) when given. Null on success, else the
    // cause in French; the file then holds its old bytes.
    static QString write(const QString &path, QByteArrayView bytes,
                         const std::optional<Attributes> &remembered);
};
