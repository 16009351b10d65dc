#include "app/services/LifelongLock.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask as the kernel reports it, without setting it.
int currentUmask()
{
    const QByteArray status = TestSupport::readFile(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("\nUmask:");
    if (at < 0) return -1;
    bool ok = false;
    const int mask =
        status.mid(at + 7, status.indexOf('\n', at + 1) - at - 7).trimmed().toInt(&ok, 8);
    return ok ? mask : -1;
}

// Sets the umask for the life of the object.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

class TestLifelongLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The lock file is the user's alone, whatever the umask.
    void lockFileIsPrivate_data()
    {
        QTest::addColumn<unsigned>("mask");
        QTest::newRow("022") << 022u;
        QTest::newRow("000") << 0u;
        QTest::newRow("077") << 077u;
    }
    void lockFileIsPrivate()
    {
        QFETCH(unsigned, mask);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.lock"));
        const UmaskScope scope(mode_t{mask});
        LifelongLock lock(path);
        QCOMPARE(lock.tryTake(), LifelongLock::Outcome::taken);
        QCOMPARE(TestSupport::fileMode(path), 0600u);
        QCOMPARE(currentUmask(), int(mask));
    }

    // A lock taken while other threads make files leaves their modes alone:
    // the umask, shared by every thread, never changes under them. Here the
    // take is held up while it reads a lock file that is a FIFO, and
    // another thread looks at the umask and makes a file meanwhile.
    void otherThreadsKeepTheirUmask()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.lock"));
        const QByteArray fifo = QFile::encodeName(path);
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const QByteArray made = QFile::encodeName(dir.filePath(QStringLiteral("made.txt")));
        const UmaskScope scope(022);

        std::atomic<bool> done{false};
        std::atomic<int> seenMask{-2};
        std::atomic<int> madeMode{-2};
        std::thread other([&] {
            // Opening the FIFO's writing end without blocking succeeds only
            // while the take waits on its reading end; closing it ends that
            // read. The take may read the file more than once.
            while (!done) {
                const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer < 0) {
                    std::this_thread::yield();
                    continue;
                }
                if (seenMask == -2) {
                    seenMask = currentUmask();
                    const int fd = ::open(made.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
                    struct stat st {};
                    madeMode = fd >= 0 && ::fstat(fd, &st) == 0 ? int(st.st_mode & 07777) : -1;
                    if (fd >= 0) ::close(fd);
                }
                ::close(writer);
            }
        });
        LifelongLock lock(path);
        const LifelongLock::Outcome outcome = lock.tryTake();
        done = true;
        other.join();
        QCOMPARE(outcome, LifelongLock::Outcome::held);
        QCOMPARE(seenMask.load(), 022);
        QCOMPARE(madeMode.load(), 0644);
    }
};

QTEST_GUILESS_MAIN(TestLifelongLock)
#include "tst_lifelonglock.moc"
