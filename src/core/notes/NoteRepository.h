#pragma once

#include "core/notes/NoteFileError.h"
#include "core/notes/NoteStack.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The notes file: one JSON document holding the format version, every note and
// the current note's id. Loading never loses data: an unusable file is moved
// aside under a timestamped backup name. Saving is atomic.
class NoteRepository {
public:
    // The format version written, and the highest one read.
    static constexpr qint64 currentVersion = 1;

    class LoadResult {
    public:
        enum Kind { Fresh, Loaded, Recovered };

        static LoadResult fresh(NoteStack stack) { return {Fresh, std::move(stack), {}}; }
        static LoadResult loaded(NoteStack stack) { return {Loaded, std::move(stack), {}}; }
        static LoadResult recovered(NoteStack stack, QString backupPath)
        {
            return {Recovered, std::move(stack), std::move(backupPath)};
        }

        Kind kind() const { return m_kind; }
        const NoteStack &stack() const { return m_stack; }
        // Where the unusable file went; empty unless Recovered.
        const QString &backupPath() const { return m_backupPath; }

        friend bool operator==(const LoadResult &, const LoadResult &) = default;

    private:
        LoadResult(Kind kind, NoteStack stack, QString backupPath)
            : m_kind(kind), m_stack(std::move(stack)), m_backupPath(std::move(backupPath))
        {}
        Kind m_kind;
        NoteStack m_stack;
        QString m_backupPath;
    };

    explicit NoteRepository(QString filePath);

    const QString &filePath() const { return m_filePath; }

    // GenericDataLocation + "/Ondrel/notes.json" (~/.local/share/Ondrel/notes.json).
    // Nothing is created.
    static QString defaultFilePath();
    // The notes file the application uses: ONDREL_NOTES_FILE when set and not
    // empty (relative to the working folder), the default otherwise.
    static QString filePathFromEnvironment();
    // "notes.unreadable-yyyyMMdd-HHmmss.json" with `now` in the process's zone.
    static QString backupFileName(const QDateTime &now);

    // Reads the notes file. No file: Fresh. A file that cannot be read or
    // decoded, or of a newer version: moved aside within its folder, Recovered.
    // Throws NoteFileError when that move fails, and when the path holds
    // something other than a regular file (never opened, never moved).
    LoadResult load(const QDateTime &now) const;

    // Writes the whole stack atomically after creating the folder. Throws
    // NoteFileError; the previous file then stays intact.
    void save(const NoteStack &stack) const;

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
    QString m_filePath;
};
