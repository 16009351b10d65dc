#pragma once

#include "core/io/FileStamp.h"
#include "core/notes/NoteFileError.h"
#include "core/notes/NoteStack.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The notes file: one JSON document holding the format version, every note and
// the current note's id. Loading never loses data: an unusable file is moved
// aside under a timestamped backup name. Saving is atomic, and a checked save
// keeps another program's version of the file under such a name before
// replacing it. The folder is created 0700 and a new file 0600; an existing
// file keeps its mode.
class NoteRepository {
public:
    // The format version written, and the highest one read.
    static constexpr qint64 currentVersion = 1;

    class LoadResult {
    public:
        enum Kind { Fresh, Loaded, Recovered };

        static LoadResult fresh(NoteStack stack) { return {Fresh, std::move(stack), {}, {}}; }
        static LoadResult loaded(NoteStack stack, FileStamp stamp = {})
        {
            return {Loaded, std::move(stack), {}, stamp};
        }
        static LoadResult recovered(NoteStack stack, QString backupPath)
        {
            return {Recovered, std::move(stack), std::move(backupPath), {}};
        }

        Kind kind() const { return m_kind; }
        const NoteStack &stack() const { return m_stack; }
        // Where the unusable file went; empty unless Recovered.
        const QString &backupPath() const { return m_backupPath; }
        // The file as it was read, with the hash of its bytes; "no file"
        // unless Loaded. The first checked save compares the disk with it.
        const FileStamp &stamp() const { return m_stamp; }

        friend bool operator==(const LoadResult &, const LoadResult &) = default;

    private:
        LoadResult(Kind kind, NoteStack stack, QString backupPath, FileStamp stamp)
            : m_kind(kind), m_stack(std::move(stack)), m_backupPath(std::move(backupPath)),
              m_stamp(stamp)
        {}
        Kind m_kind;
        NoteStack m_stack;
        QString m_backupPath;
        FileStamp m_stamp;
    };

    explicit NoteRepository(QString filePath);

    const QString &filePath() const { return m_filePath; }

    // GenericDataLocation + "/Ondrel/notes.json" (~/.local/share/Ondrel/notes.json).
    // Nothing is created.
    static QString defaultFilePath();
    // The notes file the application uses: ONDREL_NOTES_FILE when set and not
    // empty (relative to the working folder), the default otherwise.
    static QString filePathFromEnvironment();
    // "notes.unreadable-yyyyMMdd-HHmmss.json" with `now` in the process's zone;
    // from 2 on, "notes.unreadable-yyyyMMdd-HHmmss-N.json".
    static QString backupFileName(const QDateTime &now, int number = 1);

    // Reads the notes file. No file: Fresh. A file that cannot be read or
    // decoded, or of a newer version: moved aside within its folder, Recovered.
    // Throws NoteFileError when that move fails, and when the path holds
    // something other than a regular file (never opened, never moved).
    LoadResult load(const QDateTime &now) const;
    // The same for a process that may not write the file: nothing is moved
    // aside, a file that load() would move aside is refused with
    // NoteFileError ("<file> illisible : <reason>").
    LoadResult loadReadOnly() const;

    // Writes the whole stack atomically after creating the folder. Throws
    // NoteFileError; the previous file then stays intact.
    void save(const NoteStack &stack) const;

    // The same, for a process that holds the file: `known` is the file as
    // this process last read or wrote it (LoadResult::stamp(), then what
    // this call leaves in it). Just before the new bytes take the file's
    // place, the file on disk is read and its bytes compared with `known`
    // (whatever its attributes say); when another program
    // changed or created it, its bytes are first kept under a backup name
    // (backupFileName, never replacing a file) whose path lands in *kept.
    // On success `known` describes the bytes written. On failure
    // (NoteFileError) the file holds what it held, and `known` describes any
    // version kept, so that a retry does not keep it twice.
    void save(const NoteStack &stack, const QDateTime &now, FileStamp &known, QString *kept) const;

    // The exact bytes of the file: sorted keys, two-space indentation,
    // "key" : value, escaped solidus, no final newline. Without currentId the
    // key is left out.
    static QByteArray encode(const QList<Note> &notes, const std::optional<QUuid> &currentId);
    static QByteArray encode(const NoteStack &stack);
    // The same bytes, handed to `sink` in pieces of a few hundred kilobytes.
    using Sink = std::function<void(QByteArrayView bytes)>;
    static void encode(const QList<Note> &notes, const std::optional<QUuid> &currentId,
                       const Sink &sink);
    // Strict reading; on failure, nullopt and a French reason in *error.
    static std::optional<NoteStack> decode(QByteArrayView bytes, QString *error = nullptr);

private:
    void write(const NoteStack &stack, const QDateTime &now, FileStamp *known, QString *kept) const;
    QString keepOtherVersion(const QDateTime &now, FileStamp &known) const;

    QString m_filePath;
};
