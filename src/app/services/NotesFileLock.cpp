#include "app/services/NotesFileLock.h"

#include "core/io/FileErrorText.h"
#include "core/io/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

namespace {

// Makes the notes folder when missing, private to the user like the notes;
// an existing one keeps its mode. Why it cannot be made; empty once it is there.
QString makeFolder(const QString &folder)
{
    return PrivateFiles::makePath(folder) ? QString() : FileErrorText::describe(errno);
}

QString cannotLock(const QString &path, const QString &why)
{
    return QStringLiteral("Verrou des notes impossible à créer (%1 : %2) : enregistrement "
                          "désactivé.")
        .arg(path, why);
}

// How long a lock file that names nobody is waited for (LifelongLock takes
// it over after a second).
constexpr int unnamedWaitMs = 2000;

} // namespace

NotesFileLock::NotesFileLock(QString notesFile) : m_notesFile(std::move(notesFile))
{
    take(true);
}

QString NotesFileLock::lockFileFor(const QString &notesFile)
{
    return notesFile + QStringLiteral(".lock");
}

bool NotesFileLock::isHeld() const
{
    return m_lock && m_lock->isHeld();
}

bool NotesFileLock::retake()
{
    if (!isHeld()) take(false);
    return isHeld();
}

void NotesFileLock::take(bool patient)
{
    const QString path = lockFileFor(m_notesFile);
    if (const QString why = makeFolder(QFileInfo(m_notesFile).absolutePath()); !why.isEmpty()) {
        m_refusal = cannotLock(path, why);
        return;
    }
    // One object across tries: it times a lock file that names nobody.
    if (!m_lock) m_lock = std::make_unique<LifelongLock>(path);
    const QDeadlineTimer unnamed(unnamedWaitMs);
    for (;;) {
        switch (m_lock->tryTake()) {
        case LifelongLock::Outcome::taken:
            m_refusal.clear();
            return;
        case LifelongLock::Outcome::failed:
            m_refusal = cannotLock(path, m_lock->error() == QLockFile::PermissionError
                                             ? FileErrorText::describe(EACCES)
                                             : QStringLiteral("écriture impossible"));
            return;
        case LifelongLock::Outcome::held:
            break;
        }
        const LifelongLock::Holder &holder = m_lock->holder();
        if (holder.pid > 0 || !patient || unnamed.hasExpired()) {
            const QString unknown = QStringLiteral("inconnu");
            m_refusal = QStringLiteral("Les notes sont ouvertes par un autre Ondrel (machine %1, "
                                       "processus %2) : enregistrement désactivé.")
                            .arg(holder.host.isEmpty() ? unknown : holder.host,
                                 holder.pid > 0 ? QString::number(holder.pid) : unknown);
            return;
        }
        // Its holder is still writing it.
        QThread::msleep(10);
    }
}
