#include "app/services/LifelongLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSysInfo>

#include <sys/stat.h>

namespace {

// The lock files this process holds.
QSet<QString> &heldHere()
{
    static QSet<QString> paths;
    return paths;
}

// How long a lock file that names nobody may be one being written.
constexpr int unnamedMs = 1000;
// How many times one object removes a lock left behind before it gives up:
// another process that keeps making it is a holder.
constexpr int maxRemovals = 3;

} // namespace

LifelongLock::LifelongLock(const QString &path) : m_lock(path)
{
    m_lock.setStaleLockTime(0);
}

LifelongLock::~LifelongLock()
{
    if (isHeld()) heldHere().remove(path());
}

LifelongLock::Outcome LifelongLock::tryTake()
{
    if (isHeld()) return Outcome::taken;
    for (;;) {
        // The umask is the whole process's: changing it around the take
        // would change the mode of any file another thread makes meanwhile.
        // The file is made with the umask's mode, then closed to others; it
        // names only a process and a machine.
        if (m_lock.tryLock(0)) {
            ::chmod(QFile::encodeName(path()).constData(), 0600);
            heldHere().insert(path());
            m_holder = {};
            return Outcome::taken;
        }
        if (m_lock.error() != QLockFile::LockFailedError) return Outcome::failed;

        m_holder = {};
        bool leftBehind = false;
        if (m_lock.getLockInfo(&m_holder.pid, &m_holder.host, nullptr)) {
            m_unnamedUntil = QDeadlineTimer(QDeadlineTimer::Forever);
            // QLockFile already took over the locks of processes that ended.
            leftBehind = m_holder.pid == QCoreApplication::applicationPid() &&
                         m_holder.host == QSysInfo::machineHostName() &&
                         !heldHere().contains(path());
        } else {
            m_holder.pid = 0;
            if (m_unnamedUntil.isForever()) m_unnamedUntil.setRemainingTime(unnamedMs);
            leftBehind = m_unnamedUntil.hasExpired();
        }
        if (!leftBehind || m_removals >= maxRemovals) return Outcome::held;
        ++m_removals;
        m_unnamedUntil = QDeadlineTimer(QDeadlineTimer::Forever);
        if (!m_lock.removeStaleLockFile()) return Outcome::held;
    }
}
