#include "app/services/NoteController.h"

#include "app/services/LogCategories.h"

#include <QFileInfo>

namespace {
constexpr int saveDelayMs = 600;
}

NoteController::NoteController(NoteRepository repository, QObject *parent)
    : NoteController(
          std::move(repository), [] { return QDateTime::currentDateTimeUtc(); }, parent)
{}

NoteController::NoteController(NoteRepository repository, Clock clock, QObject *parent)
    : NoteController(std::move(repository), std::move(clock), PendingLoad(), parent)
{}

NoteController::NoteController(NoteRepository repository, PendingLoad load, QObject *parent)
    : NoteController(
          std::move(repository), [] { return QDateTime::currentDateTimeUtc(); }, std::move(load),
          parent)
{}

NoteController::PendingLoad NoteController::loadAhead(const NoteRepository &repository)
{
    return std::async(std::launch::async,
                      [repository] { return repository.load(QDateTime::currentDateTimeUtc()); });
}

NoteController::NoteController(NoteRepository repository, Clock clock, PendingLoad load,
                               QObject *parent)
    : QObject(parent), m_repository(std::move(repository)), m_clock(std::move(clock))
{
    m_pendingSave.setSingleShot(true);
    m_pendingSave.setInterval(saveDelayMs);
    // A coarse timer may fire up to 5% early.
    m_pendingSave.setTimerType(Qt::PreciseTimer);
    connect(&m_pendingSave, &QTimer::timeout, this, &NoteController::saveNow);

    try {
        const NoteRepository::LoadResult result =
            load.valid() ? load.get() : m_repository.load(m_clock());
        m_stack = result.stack();
        if (result.kind() == NoteRepository::LoadResult::Recovered)
            m_persistenceError =
                QStringLiteral("Le fichier de notes était illisible ; il a été mis de côté (%1).")
                    .arg(QFileInfo(result.backupPath()).fileName());
    } catch (const NoteFileError &error) {
        // The unusable file is still in place: never overwrite it.
        m_stack = NoteStack();
        m_canSave = false;
        m_persistenceError = QStringLiteral("Notes illisibles : enregistrement désactivé pour ne "
                                            "rien écraser (%1).")
                                 .arg(error.message());
    }
    if (!m_persistenceError.isEmpty())
        qCCritical(lcNotes, "%s", qUtf8Printable(m_persistenceError));
}

void NoteController::setPersistenceError(const QString &message)
{
    m_persistenceError = message;
    Q_EMIT persistenceErrorChanged(m_persistenceError);
}

void NoteController::updateText(const QString &text)
{
    if (m_stack.current().text == text) return;
    m_stack.updateCurrentText(text, m_clock());
    m_dirty = true;
    Q_EMIT stackChanged(m_stack);
    scheduleSave();
}

void NoteController::scheduleSave()
{
    m_pendingSave.start();
}

void NoteController::saveNow()
{
    m_pendingSave.stop();
    if (!m_canSave || !m_dirty) return;
    try {
        m_repository.save(m_stack);
        m_dirty = false;
    } catch (const NoteFileError &error) {
        setPersistenceError(QStringLiteral("Enregistrement impossible : ") + error.message());
        qCCritical(lcNotes, "Enregistrement impossible : %s", qUtf8Printable(error.detail()));
    }
}

void NoteController::modifyStack(
    const std::function<void(NoteStack &stack, const QDateTime &now)> &operation)
{
    operation(m_stack, m_clock());
    m_dirty = true;
    Q_EMIT stackChanged(m_stack);
    saveNow();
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
    case NoteCommand::Clipboard:
    case NoteCommand::CaptureText:
        break;
    }
}

bool NoteController::select(const QUuid &id)
{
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
    modifyStack([&](NoteStack &s, const QDateTime &) { s.select(id); });
    return true;
}
