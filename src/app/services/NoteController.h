#pragma once

#include "app/services/NoteCommand.h"
#include "core/notes/NoteRepository.h"
#include "core/notes/NoteStack.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <future>

// The one owner of the note stack while the application runs: loads the notes
// file at creation, applies editor text and commands, and saves through the
// repository 600 ms after the last edit or at once. Main thread only.
class NoteController : public QObject {
    Q_OBJECT
    Q_PROPERTY(NoteStack stack READ stack NOTIFY stackChanged)
    Q_PROPERTY(QString persistenceError READ persistenceError NOTIFY persistenceErrorChanged)
public:
    using Clock = std::function<QDateTime()>;
    // A load of the notes file that runs on a thread of its own.
    using PendingLoad = std::future<NoteRepository::LoadResult>;

    // Loads the notes file at once. The clock stamps notes (tests inject one).
    explicit NoteController(NoteRepository repository, QObject *parent = nullptr);
    NoteController(NoteRepository repository, Clock clock, QObject *parent = nullptr);
    // Takes the outcome of loadAhead() over `repository`, waiting for it.
    NoteController(NoteRepository repository, PendingLoad load, QObject *parent = nullptr);

    // Starts loading the file of `repository` on another thread, with the
    // system clock: the program reads a large notes file while it builds its
    // interface.
    static PendingLoad loadAhead(const NoteRepository &repository);

    const NoteStack &stack() const { return m_stack; }
    // The French message about loading or saving trouble; empty when none.
    const QString &persistenceError() const { return m_persistenceError; }
    const QString &filePath() const { return m_repository.filePath(); }
    const NoteRepository &repository() const { return m_repository; }
    // False for the rest of the process after a load that left the file in
    // place, and after disableSaving().
    bool canSave() const { return m_canSave; }
    bool isDirty() const { return m_dirty; }
    bool hasPendingSave() const { return m_pendingSave.isActive(); }

    // Turns saving off for the rest of the process, with `reason` as the
    // persistence line: start-up's word when another process writes the file.
    void disableSaving(const QString &reason);

    // The editor's whole new text; an unchanged text does nothing.
    void updateText(const QString &text);
    // Writes now when saving is on and something changed; cancels the debounce.
    void saveNow();
    // Stack commands save at once, even when the stack did not change; Search,
    // Clipboard and CaptureText belong to the panel and the shell.
    void perform(NoteCommand command);
    // Opens a note by id; false (nothing saved) when no note has it.
    bool select(const QUuid &id);
    // Applies a NoteStack operation (given the current time), marks the stack
    // unsaved and saves at once: how the panel's buttons and the status menu
    // change the notes.
    void modifyStack(const std::function<void(NoteStack &stack, const QDateTime &now)> &operation);

Q_SIGNALS:
    void stackChanged(const NoteStack &stack);
    void persistenceErrorChanged(const QString &persistenceError);

private:
    NoteController(NoteRepository repository, Clock clock, PendingLoad load, QObject *parent);
    void scheduleSave();
    void setPersistenceError(const QString &message);

    NoteRepository m_repository;
    Clock m_clock;
    NoteStack m_stack;
    QString m_persistenceError;
    bool m_canSave = true;
    bool m_dirty = false;
    QTimer m_pendingSave;
};
