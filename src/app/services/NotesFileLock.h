#pragma once

#include "app/services/LifelongLock.h"

#include <QString>

#include <memory>

// The notes file's one writer. A lock file beside the notes file
// ("<notes file>.lock", mode 0600, see LifelongLock), taken before the first
// load and held for the life of the object, whatever instance folder,
// session or machine the process runs in: a process that cannot take it
// must neither save the notes nor move an unreadable file aside, until a
// later try takes it (retake). Main thread only.
class NotesFileLock {
public:
    // Takes the lock of `notesFile` (absolute), making the notes folder
    // (mode 0700) when it is missing.
    explicit NotesFileLock(QString notesFile);
    NotesFileLock(const NotesFileLock &) = delete;
    NotesFileLock &operator=(const NotesFileLock &) = delete;

    static QString lockFileFor(const QString &notesFile);

    const QString &notesFile() const { return m_notesFile; }
    // Whether this process may write the notes file.
    bool isHeld() const;
    // Tries again to take the lock, without waiting (a folder that has
    // become writable, a holder that has quit); whether it is held now.
    bool retake();
    // Why not, in French, for the persistence line; empty when held.
    const QString &refusal() const { return m_refusal; }

private:
    // `patient`: a lock file that names nobody yet is waited for.
    void take(bool patient);

    QString m_notesFile;
    std::unique_ptr<LifelongLock> m_lock;
    QString m_refusal;
};
