/*
 * Tests the lock file kept beside the notes file. It checks whether a new lock is taken for each
 * kind of earlier holder, what refusal text is given when it is not, and that the lock file and
 * any folder made for it get owner-only modes. Helpers write lock files in the line layout that
 * QLockFile reads back through getLockInfo. A forked child that has already been reaped supplies a
 * process number known to be gone. One test runs in an unprivileged child so that folder modes
 * actually bind, and that child reports what it saw as one "|"-joined string.
 */
#include "app/services/NotesFileLock.h"

#include "support/TestProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A lock file as QLockFile writes it.
QByteArray lockText(qint64 pid, const QByteArray &app, const QByteArray &host,
                    const QByteArray &machine, const QByteArray &boot)
{
    // Five newline-terminated lines: process number, application name, host name, machine id and
    // boot id.
    return QByteArray::number(pid) + '\n' + app + '\n' + host + '\n' + machine + '\n' + boot + '\n';
}

QByteArray thisMachine(qint64 pid, const QByteArray &app)
{
    // This machine's own host, machine and boot values make the lock look local, so only the
    // process number and name decide whether its holder is still alive.
    return lockText(pid, app, QSysInfo::machineHostName().toUtf8(), QSysInfo::machineUniqueId(),
                    QSysInfo::bootUniqueId());
}

qint64 endedProcess()
{
    // The child exits at once and is reaped, so its number names no running process; -1 is
    // returned if fork or waitpid fails.
    const pid_t pid = ::fork();
    // _exit leaves the child without running the test program's exit handlers or flushing its
    // buffers.
    if (pid == 0) ::_exit(0);
    return pid > 0 && ::waitpid(pid, nullptr, 0) == pid ? pid : -1;
}

QString refusal(const QString &host, qint64 pid)
{
    // The expected refusal names the holder's host and process number; %1 and %2 are filled in
    // that order.
    return QStringLiteral("Les notes sont ouvertes par un autre Ondrel (machine %1, processus %2) "
                          ": enregistrement désactivé.")
        .arg(host)
        .arg(pid);
}

} // namespace

class TestNotesFileLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Who holds the lock beside the notes file decides whether this process
    // may write the notes, and the persistence line names the holder.
    void holders_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("taken");
        // clang-format off
        QTest::newRow("nobody")                      << "nobody"     << true;
        QTest::newRow("a process that ended")        << "ended"      << true;
        // A file naming this process's own number, with no lock object holding it, is treated as
        // stale and taken over.
        QTest::newRow("this process's number, left") << "reused"     << true;
        QTest::newRow("a file naming nobody")        << "empty"      << true;
        QTest::newRow("a live process")              << "live"       << false;
        // A second lock object in the same process is refused, and its message names this process.
        QTest::newRow("this process, another lock")  << "here"       << false;
        // A holder on another host cannot be checked from here, so the lock is refused.
        QTest::newRow("another machine")             << "elsewhere"  << false;
        // clang-format on
    }
    void holders()
    {
        QFETCH(QString, holder);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        // The folder is made on the way, private.
        const QString notes = dir.filePath(QStringLiteral("Ondrel/notes.json"));
        const QString lockFile = notes + QStringLiteral(".lock");
        TestProcess live;
        std::unique_ptr<NotesFileLock> other;
        QString expected;
        // Every case but "nobody" makes the folder beforehand, so only "nobody" shows the lock
        // creating it.
        if (holder != u"nobody") QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Ondrel"))));
        if (holder == u"ended") {
            QVERIFY(TestSupport::writeFile(lockFile, thisMachine(endedProcess(), "ondrel")));
        } else if (holder == u"reused") {
            QVERIFY(TestSupport::writeFile(
                lockFile, thisMachine(QCoreApplication::applicationPid(), "ondrel")));
        } else if (holder == u"empty") {
            QVERIFY(TestSupport::writeFile(lockFile, QByteArray()));
        } else if (holder == u"live") {
            live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(live.waitForStarted());
            // The application field is "sleep", yet the live process still keeps the lock from
            // being taken.
            QVERIFY(TestSupport::writeFile(lockFile, thisMachine(live.processId(), "sleep")));
            expected = refusal(QSysInfo::machineHostName(), live.processId());
        } else if (holder == u"here") {
            other = std::make_unique<NotesFileLock>(notes);
            QVERIFY(other->isHeld());
            expected = refusal(QSysInfo::machineHostName(), QCoreApplication::applicationPid());
        } else if (holder == u"elsewhere") {
            QVERIFY(TestSupport::writeFile(
                lockFile, lockText(1, "ondrel", "autre-poste", "0123456789abcdef0123456789abcdef",
                                   "00000000-0000-0000-0000-000000000000")));
            expected = refusal(QStringLiteral("autre-poste"), 1);
        }

        const NotesFileLock lock(notes);
        QCOMPARE(lock.isHeld(), taken);
        QCOMPARE(lock.refusal(), expected);
        // A refused lock has no file of its own to inspect.
        if (!taken) return;
        qint64 pid = 0;
        // Once taken, the file must name this process, whatever the stale file said before.
        QVERIFY(QLockFile(lockFile).getLockInfo(&pid, nullptr, nullptr));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        QCOMPARE(TestSupport::fileMode(lockFile), 0600u);
        // Only when the lock made the folder itself is its mode checked, and it must be 0700.
        if (holder == u"nobody") QCOMPARE(TestSupport::fileMode(QFileInfo(notes).path()), 0700u);
    }

    // A notes folder the user may not write (mode 0500) refuses the lock
    // with the reason; once the folder is writable again, the next try
    // takes it. Modes bind only a user who is not root: the child runs as
    // one.
    void takenOnceTheFolderIsWritable()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Ondrel"));
        QVERIFY(QDir().mkpath(folder));
        const QString notes = folder + QStringLiteral("/notes.json");
        const QString lockFile = NotesFileLock::lockFileFor(notes);
        // The lambda runs in an unprivileged child; the bytes it returns come back as run.output.
        const auto run = TestSupport::runUnprivileged(dir.path(), [&] {
            QStringList seen;
            const auto held = [](bool on) { return on ? "held" : "refused"; };
            // Removing the write bit (mode 0500) keeps the lock file from being created.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            NotesFileLock lock(notes);
            seen << held(lock.isHeld()) << lock.refusal();
            // Retrying while the folder is still read-only is refused again with the same reason.
            seen << held(lock.retake()) << lock.refusal();
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // After write permission returns, retake succeeds and the refusal becomes empty.
            seen << held(lock.retake()) << lock.refusal();
            qint64 pid = 0;
            QLockFile(lockFile).getLockInfo(&pid, nullptr, nullptr);
            // This compares with getpid because the lock was taken in the child, not in the test
            // process.
            seen << (pid == ::getpid() ? "names this process" : "names another")
                 << QString::number(TestSupport::fileMode(lockFile), 8);
            return seen.join(u'|').toUtf8();
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        const QString refused =
            QStringLiteral("Verrou des notes impossible à créer (%1 : accès refusé) : "
                           "enregistrement désactivé.")
                .arg(lockFile);
        // The eight fields are four pairs of held state and reason, then the named holder and the
        // mode.
        QCOMPARE(QString::fromUtf8(run.output).split(u'|'),
                 (QStringList{"refused", refused, "refused", refused, "held", "",
                              "names this process", "600"}));
    }

    // The lock goes with its object; a folder that cannot be made refuses
    // saving with the reason.
    void releaseAndFailure()
    {
        QTemporaryDir dir;
        const QString notes = dir.filePath(QStringLiteral("notes.json"));
        {
            const NotesFileLock first(notes);
            QVERIFY(first.isHeld());
        }
        // Destroying the holding object removes the lock file.
        QVERIFY(!QFileInfo::exists(NotesFileLock::lockFileFor(notes)));
        // With the file gone, a new lock is taken at once.
        QVERIFY(NotesFileLock(notes).isHeld());

        // A plain file named "file" stands where the notes folder would have to be made.
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("file")), "x"));
        const NotesFileLock blocked(dir.filePath(QStringLiteral("file/notes.json")));
        QVERIFY(!blocked.isHeld());
        // Only the start and end of the message are compared; the middle is not checked.
        QVERIFY2(
            blocked.refusal().startsWith(QStringLiteral("Verrou des notes impossible à créer")),
            qPrintable(blocked.refusal()));
        QVERIFY(blocked.refusal().endsWith(QStringLiteral(": enregistrement désactivé.")));
    }
};

QTEST_GUILESS_MAIN(TestNotesFileLock)
#include "tst_notesfilelock.moc"
