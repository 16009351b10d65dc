/*
 * Holds the note stack that is shown, changes it for edits and commands, and persists it through a
 * NoteSaveQueue created at the first save, whose thread writes snapshots tagged with a generation
 * and hands outcomes back to this thread through a queued call to takeOutcomes. The queued and
 * saved generations decide whether a save is still owed or already submitted. Saving is off while
 * the file is unreadable or a NotesFileLock is refused; a single-shot retry timer with a doubling
 * wait then retries the lock or a failed save. The persistence line reports the last problem or
 * recovery, tagged with a kind that decides when it is cleared.
 */
#include "app/services/NoteController.h"

#include "app/services/LogCategories.h"
#include "app/services/NotesFileLock.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The default clock, also used by a load started ahead of any controller.
QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

// Only the backup's file name is shown, not its directory.
QString recoveredLine(const NoteRepository::LoadResult &result)
{
    return QStringLiteral("Le fichier de notes était illisible ; il a été mis de côté (%1).")
        .arg(QFileInfo(result.backupPath()).fileName());
}

QString unreadableLine(const NoteFileError &error)
{
    return QStringLiteral("Notes illisibles : enregistrement désactivé pour ne rien écraser (%1).")
        .arg(error.message());
}

// Whether two reads of the file found other bytes (a file and none, too).
bool otherBytes(const FileStamp &a, const FileStamp &b)
{
    return a.exists != b.exists || a.size != b.size || a.contentHash != b.contentHash;
}

} // namespace

// Each shorter constructor delegates to the full one, with default Options and no pending load.
NoteController::NoteController(NoteRepository repository, QObject *parent)
    : NoteController(std::move(repository), Options(), PendingLoad(), parent)
{}

NoteController::NoteController(NoteRepository repository, Clock clock, QObject *parent)
    : NoteController(std::move(repository), Options{std::move(clock), {}, {}}, PendingLoad(),
                     parent)
{}

NoteController::NoteController(NoteRepository repository, Options options, QObject *parent)
    : NoteController(std::move(repository), std::move(options), PendingLoad(), parent)
{}

NoteController::NoteController(NoteRepository repository, PendingLoad load, QObject *parent)
    : NoteController(std::move(repository), Options(), std::move(load), parent)
{}

// Reads the file on another thread; the lambda holds its own copy of the repository. The
// constructor waits for it with get(), which also rethrows a NoteFileError thrown there.
NoteController::PendingLoad NoteController::loadAhead(const NoteRepository &repository)
{
    return std::async(std::launch::async, [repository] { return repository.load(systemNow()); });
}

// The retry wait starts at the shortest delay and is reset to it whenever retrying stops.
NoteController::NoteController(NoteRepository repository, Options options, PendingLoad load,
                               QObject *parent)
    : QObject(parent), m_repository(std::move(repository)),
      m_clock(options.clock ? std::move(options.clock) : Clock(systemNow)),
      m_delays(options.delays), m_writer(std::move(options.writer)), m_retryWait(m_delays.retry)
{
    m_pendingSave.setSingleShot(true);
    // A coarse timer may fire up to 5% early.
    m_pendingSave.setTimerType(Qt::PreciseTimer);
    // One pending save at a time: restarting the single-shot timer moves its deadline.
    connect(&m_pendingSave, &QTimer::timeout, this, &NoteController::startSave);
    m_retry.setSingleShot(true);
    m_retry.setTimerType(Qt::PreciseTimer);
    connect(&m_retry, &QTimer::timeout, this, &NoteController::retryFailedSave);

    try {
        // A default PendingLoad is not valid, so the file is then read here, synchronously.
        const NoteRepository::LoadResult result =
            load.valid() ? load.get() : m_repository.load(m_clock());
        m_stack = result.stack();
        m_loadedStamp = result.stamp();
        if (result.kind() == NoteRepository::LoadResult::Recovered)
            m_persistenceError = recoveredLine(result);
    } catch (const NoteFileError &error) {
        // The unusable file is still in place: never overwrite it.
        m_stack = NoteStack();
        m_canSave = false;
        m_persistenceError = unreadableLine(error);
    }
    // Logged as critical so that the line shows under the default rules.
    if (!m_persistenceError.isEmpty())
        qCCritical(lcNotes, "%s", qUtf8Printable(m_persistenceError));
}

NoteController::~NoteController()
{
    // Joins the thread once it has written what it was given.
    m_saves.reset();
}

// Emits even when the text is unchanged. The kind decides later whether a successful save clears
// the line (lasting lines stay) and whether the retry timer restarts a save (saveFailure).
void NoteController::setPersistenceError(const QString &message, Line line)
{
    m_persistenceError = message;
    m_line = line;
    Q_EMIT persistenceErrorChanged(m_persistenceError);
}

// Announces only real changes.
void NoteController::setCanSave(bool on)
{
    if (m_canSave == on) return;
    m_canSave = on;
    Q_EMIT canSaveChanged(m_canSave);
}

// No queue yet means no save was ever started.
bool NoteController::isSaving() const
{
    return m_saves && m_saves->isBusy();
}

// The lock is kept by pointer until it is retaken, so it must outlive that moment; a pending save
// is dropped and saving stays off meanwhile.
void NoteController::waitForLock(NotesFileLock &lock)
{
    m_lock = &lock;
    m_pendingSave.stop();
    setCanSave(false);
    qCCritical(lcNotes, "%s", qUtf8Printable(lock.refusal()));
    setPersistenceError(lock.refusal());
    retryLater();
}

void NoteController::tryTakeLock()
{
    // Compared first so an unchanged refusal is not announced again on every retry.
    if (!m_lock->retake()) {
        // Another holder, or another cause: the line follows.
        if (m_lock->refusal() != m_persistenceError) setPersistenceError(m_lock->refusal());
        retryLater();
        return;
    }
    // Clearing the pointer sends later retries to the failed-save path instead of the lock.
    m_lock = nullptr;
    stopRetrying();
    // As the file's writer now: an unusable file is moved aside.
    QString line = QStringLiteral("Enregistrement réactivé : les notes sont de nouveau "
                                  "enregistrées.");
    Line kind = Line::resumed;
    try {
        const NoteRepository::LoadResult result = m_repository.load(m_clock());
        if (result.kind() == NoteRepository::LoadResult::Recovered ||
            otherBytes(result.stamp(), m_loadedStamp)) {
            // What was shown, read-only, is not what the file holds now.
            m_stack = result.stack();
            markChanged();
            // Marks the reread stack as saved, so the following startSave does not write it
            // straight back.
            m_savedGeneration = m_generation;
            Q_EMIT stackChanged(m_stack);
            if (result.kind() == NoteRepository::LoadResult::Recovered) {
                line = recoveredLine(result);
                kind = Line::lasting;
            } else {
                line = QStringLiteral("Enregistrement réactivé : le fichier de notes avait "
                                      "changé, il a été relu.");
            }
        }
        // The save queue, made later, compares the file against this stamp.
        m_loadedStamp = result.stamp();
    } catch (const NoteFileError &error) {
        // The unusable file could not be moved aside: still never overwrite it.
        qCCritical(lcNotes, "%s", qUtf8Printable(unreadableLine(error)));
        // Returns with saving still off and no retry armed.
        setPersistenceError(unreadableLine(error));
        return;
    }
    qCInfo(lcNotes, "%s", qUtf8Printable(line));
    setCanSave(true);
    setPersistenceError(line, kind);
    // Commands given meanwhile (a note made, another chosen) on an unchanged file.
    startSave();
}

// The current wait is used, the next one doubled and capped: with retry 1000 ms and longestRetry
// 8000 ms the waits are 1000, 2000, 4000, 8000, 8000.
void NoteController::retryLater()
{
    m_retry.start(m_retryWait);
    m_retryWait = std::min(m_retryWait * 2, m_delays.longestRetry);
}

void NoteController::stopRetrying()
{
    m_retry.stop();
    m_retryWait = m_delays.retry;
}

void NoteController::updateText(const QString &text)
{
    // An identical text changes nothing: no new generation, no save.
    if (m_stack.current().text == text) return;
    m_stack.updateCurrentText(text, m_clock());
    markChanged();
    Q_EMIT currentTextChanged(m_stack.current().text);
    scheduleSave();
}

// Each edit pushes the save back by afterEdit, but never past afterFirstEdit after the first
// unsaved edit. With afterEdit 1000 and afterFirstEdit 3000, edits every 800 ms: at 2400 only 600
// remain, so the save fires at 3000; past the limit the clamp gives 0.
void NoteController::scheduleSave()
{
    if (!m_firstUnsavedEdit.isValid()) m_firstUnsavedEdit.start();
    const qint64 left = m_delays.afterFirstEdit - m_firstUnsavedEdit.elapsed();
    m_pendingSave.start(int(std::clamp<qint64>(left, 0, m_delays.afterEdit)));
}

void NoteController::startSave()
{
    m_pendingSave.stop();
    m_firstUnsavedEdit.invalidate();
    // Nothing when saving is off, nothing is unsaved, or this very generation was already
    // submitted.
    if (!m_canSave || !isDirty() || m_queuedGeneration == m_generation) return;
    if (!m_saves) {
        auto ready = [this] {
            // From the saving thread: the outcome is applied on this one.
            QMetaObject::invokeMethod(this, &NoteController::takeOutcomes, Qt::QueuedConnection);
        };
        // An injected writer is moved into the queue, so it serves only the first queue.
        m_saves = m_writer ? std::make_unique<NoteSaveQueue>(std::move(m_writer), ready)
                           : std::make_unique<NoteSaveQueue>(m_repository, m_loadedStamp, ready);
    }
    m_saves->submit({m_stack, m_generation, m_clock()});
    m_queuedGeneration = m_generation;
}

// Blocks until the queue is idle, then applies the outcomes at once instead of waiting for the
// queued call.
void NoteController::saveNow()
{
    startSave();
    if (!m_saves) return;
    m_saves->waitUntilIdle();
    takeOutcomes();
}

void NoteController::retryFailedSave()
{
    // The outcome of a try may still be on its way: a failure counted as
    // still queued would make this one wait for the timer.
    takeOutcomes();
    // A refused lock comes first; otherwise only a failed save is started again.
    if (m_lock)
        tryTakeLock();
    else if (m_line == Line::saveFailure)
        startSave();
}

void NoteController::takeOutcomes()
{
    if (!m_saves) return;
    for (const NoteSaveQueue::Outcome &outcome : m_saves->takeOutcomes()) {
        if (!outcome.keptPath.isEmpty()) {
            m_keptPath = outcome.keptPath;
            qCWarning(lcNotes, "Fichier de notes modifié par un autre programme, gardé dans %s",
                      qUtf8Printable(m_keptPath));
        }
        if (outcome.ok) {
            // The saved generation never moves back.
            m_savedGeneration = std::max(m_savedGeneration, outcome.generation);
            stopRetrying();
            m_loggedFailure.clear();
            if (!m_keptPath.isEmpty()) {
                setPersistenceError(QStringLiteral("Le fichier de notes a été modifié par un autre "
                                                   "programme : sa version est gardée dans %1.")
                                        .arg(std::exchange(m_keptPath, {})));
            } else if (m_line != Line::lasting) {
                setPersistenceError(QString());
            }
        } else {
            // Tried again by the timer, the focus or the next edit.
            if (m_queuedGeneration == outcome.generation) m_queuedGeneration = 0;
            setPersistenceError(QStringLiteral("Enregistrement impossible : ") + outcome.message,
                                Line::saveFailure);
            // A full disk fails alike for hours: its line is written once.
            if (outcome.detail != m_loggedFailure) {
                m_loggedFailure = outcome.detail;
                qCCritical(lcNotes, "Enregistrement impossible : %s",
                           qUtf8Printable(outcome.detail));
            }
            retryLater();
        }
    }
}

// Every stack operation gets the clock's time, announces the whole stack and starts a save at
// once, without the edit delay.
void NoteController::modifyStack(
    const std::function<void(NoteStack &stack, const QDateTime &now)> &operation)
{
    operation(m_stack, m_clock());
    markChanged();
    Q_EMIT stackChanged(m_stack);
    startSave();
}

void NoteController::perform(NoteCommand command)
{
    switch (command) {
    case NoteCommand::Older:
        modifyStack([](NoteStack &s, const QDateTime &) { s.goOlder(); });
        break;
    case NoteCommand::Newer:
        modifyStack([](NoteStack &s, const QDateTime &now) { s.goNewer(now); });
        break;
    case NoteCommand::NewNote:
        modifyStack([](NoteStack &s, const QDateTime &now) { s.newNote(now); });
        break;
    case NoteCommand::Newest:
        modifyStack([](NoteStack &s, const QDateTime &) { s.jumpToNewest(); });
        break;
    case NoteCommand::Delete:
        modifyStack([](NoteStack &s, const QDateTime &) { s.deleteCurrent(); });
        break;
    case NoteCommand::Restore:
        modifyStack([](NoteStack &s, const QDateTime &) { s.restoreLastDeleted(); });
        break;
    case NoteCommand::Search:
    // These touch no note and do nothing here.
    case NoteCommand::Clipboard:
    case NoteCommand::CaptureText:
        break;
    }
}

bool NoteController::select(const QUuid &id)
{
    // Already current: true, with no change and no save.
    if (m_stack.current().id == id) return true;
    bool found = false;
    // Only a found note changes the stack; a miss neither saves nor announces.
    for (const Note &note : m_stack.notes()) {
        if (note.id == id) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    // The id is captured by reference; the lambda runs before select returns.
    modifyStack([&](NoteStack &s, const QDateTime &) { s.select(id); });
    return true;
}
