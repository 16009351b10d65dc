#pragma once

#include "app/services/NoteCommand.h"
#include "app/services/NoteSaveQueue.h"
#include "core/notes/NoteRepository.h"
#include "core/notes/NoteStack.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>

class NotesFileLock;

// The one owner of the note stack while the application runs: loads the notes
// file at creation, applies editor text and commands, and saves through the
// repository 600 ms after the last edit (3 s at most after the first unsaved
// one, so that steady typing is saved too) or at once. The file is encoded
// and written on a thread of its own from a snapshot of the stack; saveNow()
// waits for it. A file that another program changed meanwhile is kept under
// a backup name first. A failed save is tried again after a few seconds,
// then less and less often up to once a minute, and at once when asked
// (retryFailedSave), until one succeeds; the log tells each distinct failure
// once. Main thread only.
class NoteController : public QObject {
    Q_OBJECT
    Q_PROPERTY(NoteStack stack READ stack NOTIFY stackChanged)
    Q_PROPERTY(QString persistenceError READ persistenceError NOTIFY persistenceErrorChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
public:
    using Clock = std::function<QDateTime()>;
    // A load of the notes file that runs on a thread of its own.
    using PendingLoad = std::future<NoteRepository::LoadResult>;

    // How long saves wait, in milliseconds.
    struct Delays {
        int afterEdit = 600;       // after the last edit
        int afterFirstEdit = 3000; // at most, after the first unsaved edit
        int retry = 5000;          // after a failed save, doubling at each
        int longestRetry = 60000;  // failure in a row up to this
    };
    // What tests change: the clock that stamps notes, the delays, and what
    // writes a snapshot on the saving thread (null: the repository's
    // checked save).
    struct Options {
        Clock clock;
        Delays delays;
        NoteSaveQueue::Writer writer;
    };

    // Loads the notes file at once. The clock stamps notes (tests inject one).
    explicit NoteController(NoteRepository repository, QObject *parent = nullptr);
    NoteController(NoteRepository repository, Clock clock, QObject *parent = nullptr);
    NoteController(NoteRepository repository, Options options, QObject *parent = nullptr);
    // Takes the outcome of loadAhead() over `repository`, waiting for it.
    NoteController(NoteRepository repository, PendingLoad load, QObject *parent = nullptr);
    // Waits for the writes handed to the saving thread; starts none.
    ~NoteController() override;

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
    // place, and while waitForLock() waits.
    bool canSave() const { return m_canSave; }
    // The stack holds changes that are not on disk yet (also while they are
    // being written).
    bool isDirty() const { return m_generation != m_savedGeneration; }
    // A delayed save is waiting for its time.
    bool hasPendingSave() const { return m_pendingSave.isActive(); }
    // A snapshot is being written, or waits for the write under way.
    bool isSaving() const;

    // Turns saving off until this process holds `lock` (not held at start:
    // another process writes the file, or its folder is not writable), with
    // the lock's refusal as the persistence line. The lock is tried again
    // as a failed save is (by the timer, and by retryFailedSave()). Once it
    // is taken the file is read again, and takes the place of the stack
    // when it changed meanwhile; saving comes back and the line says so.
    // `lock` outlives the controller.
    void waitForLock(NotesFileLock &lock);

    // The editor's whole new text; an unchanged text does nothing. Announced
    // as currentTextChanged, not as a new stack.
    void updateText(const QString &text);
    // Writes now when saving is on and something changed, and returns once
    // the newest stack is on disk or has failed to get there (the message
    // then shows); cancels the delayed save. For what must not end before
    // the notes are safe: quitting, the end of the session, a signal.
    void saveNow();
    // The same without waiting: hands the stack to the saving thread and
    // returns (hiding the panel, which a stalled disk must not hold up).
    void startSave();
    // After a failed save, tries again now (the user is back: a window
    // gained the focus), and the same for the lock waitForLock() waits for;
    // nothing otherwise. Does not wait for the saving thread (the lock,
    // once taken, has the file read again here).
    void retryFailedSave();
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
    // The stack took another shape: a note came, went or came back, another
    // one became current, or a stack operation ran (modifyStack). Views load
    // the current note again.
    void stackChanged(const NoteStack &stack);
    // updateText changed the current note's text, `text` as given (the
    // editor's own string when it reported an edit): the notes and the
    // current index are as they were.
    void currentTextChanged(const QString &text);
    void persistenceErrorChanged(const QString &persistenceError);
    void canSaveChanged(bool canSave);

private:
    NoteController(NoteRepository repository, Options options, PendingLoad load, QObject *parent);
    // The stack changed: it needs a save.
    void markChanged() { ++m_generation; }
    void scheduleSave();
    // Applies what the saving thread reported.
    void takeOutcomes();
    // What the persistence line tells, and so when it goes.
    enum class Line {
        lasting,     // until another replaces it
        saveFailure, // a failed save: the next success clears it
        resumed,     // saving came back: the next success clears it
    };
    void setPersistenceError(const QString &message, Line line = Line::lasting);
    void setCanSave(bool on);
    // Tries the lock waitForLock() waits for, and takes the file over once
    // it is held.
    void tryTakeLock();
    // The next try after a failure, each wait twice the one before.
    void retryLater();
    // No try is due any more: the next failure is tried again after the
    // first wait.
    void stopRetrying();

    NoteRepository m_repository;
    Clock m_clock;
    Delays m_delays;
    NoteSaveQueue::Writer m_writer; // null: the repository's checked save
    NoteStack m_stack;
    QString m_persistenceError;
    bool m_canSave = true;
    Line m_line = Line::lasting;
    // The lock that saving waits for; null once held, or when none is.
    NotesFileLock *m_lock = nullptr;
    // Changes are counted: the stack is saved when the count written matches.
    quint64 m_generation = 0;
    quint64 m_savedGeneration = 0;
    // The count handed to the saving thread and not failed; 0 for none.
    quint64 m_queuedGeneration = 0;
    // The file as loaded, until the saving thread takes it over.
    FileStamp m_loadedStamp;
    // Another program's version kept during a save that then failed; told
    // once a save succeeds.
    QString m_keptPath;
    QTimer m_pendingSave;
    QElapsedTimer m_firstUnsavedEdit; // invalid when no edit waits for a save
    QTimer m_retry;
    // The wait before the next try after a failure, and the failure the log
    // last told (empty after a success).
    int m_retryWait = 0;
    QString m_loggedFailure;
    std::unique_ptr<NoteSaveQueue> m_saves; // made at the first save
};
