#pragma once

#include <QDeadlineTimer>
#include <QLockFile>
#include <QString>

// A lock file held for the whole life of its owner (QLockFile, never stale
// by age), made with mode 0600. The file names its holder's machine and
// process. One left by a process of this machine that has ended is taken
// over, as is one that names this very process without being held here (a
// crashed process whose number came back); one of another machine stays
// held until that machine releases it; one that names nobody is given a
// second for its writer to finish, then taken over. Main thread only.
class LifelongLock {
public:
    explicit LifelongLock(const QString &path);
    ~LifelongLock();
    LifelongLock(const LifelongLock &) = delete;
    LifelongLock &operator=(const LifelongLock &) = delete;

    enum class Outcome {
        taken,  // this object holds the lock
        held,   // another holds it (see holder())
        failed, // the file cannot be made (see error())
    };
    // Who holds the lock; pid 0 while its file names nobody yet.
    struct Holder {
        QString host;
        qint64 pid = 0;
    };

    // One attempt, without waiting; taken again when already held.
    Outcome tryTake();
    bool isHeld() const { return m_lock.isLocked(); }
    const Holder &holder() const { return m_holder; }
    QLockFile::LockError error() const { return m_lock.error(); }
    QString path() const { return m_lock.fileName(); }

private:
    QLockFile m_lock;
    Holder m_holder;
    // Set when the file was first seen naming nobody.
    QDeadlineTimer m_unnamedUntil{QDeadlineTimer::Forever};
    int m_removals = 0;
};
