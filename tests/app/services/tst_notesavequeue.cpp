/*
 * Tests the queue that writes note stacks one at a time off the calling thread. The first test
 * blocks its custom writer on a condition variable after each save, so later submits pile up while
 * a write is still running. It then checks that only the newest waiting snapshot is written and
 * that takeOutcomes returns one outcome per write, in order, and then empties. The second test
 * checks that destroying the queue finishes the pending write first.
 */
#include "app/services/NoteSaveQueue.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// One fixed time stamp, so every note built here carries the same known time.
const QDateTime fixedNow(QDate(2024, 3, 5), QTime(13, 7, 9), Qt::UTC);

NoteStack stackOf(const QString &text)
{
    // Each call makes a new random id, so notes from different calls are distinct.
    return NoteStack({Note(QUuid::createUuid(), text, fixedNow)});
}

} // namespace

class TestNoteSaveQueue : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("notes.json")); }
    QString onDisk() const
    {
        // A missing or undecodable file reads as "<nothing>" rather than failing inside the
        // helper.
        const auto stack = NoteRepository::decode(TestSupport::readFile(path()));
        return stack ? stack->current().text : QStringLiteral("<nothing>");
    }

private Q_SLOTS:
    // A new temporary folder for every test, so no notes file carries over between tests.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // One write at a time; what is handed in meanwhile waits, and a newer
    // snapshot replaces the one waiting: the file goes from the first text
    // straight to the last.
    void newestSnapshotReplacesTheWaitingOne()
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = true;
        int started = 0;
        QStringList written; // in the order they reached the disk
        const NoteRepository repository(path());
        // The writer saves first, records the text, then sleeps while held is true, so the queue
        // stays busy with "a" until the test lets it go.
        NoteSaveQueue queue(
            [&](const NoteSaveQueue::Request &request, NoteSaveQueue::Outcome &outcome) {
                repository.save(request.stack);
                outcome.ok = true;
                std::unique_lock lock(mutex);
                written << request.stack.current().text;
                ++started;
                changed.notify_all();
                changed.wait(lock, [&] { return !held; });
            },
            {});
        queue.submit({stackOf(QStringLiteral("a")), 1, fixedNow});
        {
            std::unique_lock lock(mutex);
            // Waiting for the worker to enter the first write means "b" and "c" both arrive while
            // "a" is in progress.
            changed.wait(lock, [&] { return started == 1; });
        }
        queue.submit({stackOf(QStringLiteral("b")), 2, fixedNow});
        queue.submit({stackOf(QStringLiteral("c")), 3, fixedNow});
        QVERIFY(queue.isBusy());
        QCOMPARE(onDisk(), QStringLiteral("a"));
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
        queue.waitUntilIdle();
        QVERIFY(!queue.isBusy());
        QCOMPARE(onDisk(), QStringLiteral("c"));
        // "b" was replaced by "c" while it waited, so it never reached the disk.
        QCOMPARE(written, (QStringList{"a", "c"}));
        QList<quint64> generations;
        for (const auto &outcome : queue.takeOutcomes())
            generations << outcome.generation;
        // Generation 2 has no outcome because its snapshot was never written.
        QCOMPARE(generations, (QList<quint64>{1, 3}));
        QVERIFY(queue.takeOutcomes().isEmpty());
    }

    // The queue ends only once what it was given is on disk.
    void endingWritesWhatWaits()
    {
        {
            // The queue is destroyed at the closing brace; all three submits use generation 1.
            NoteSaveQueue queue(NoteRepository(path()), FileStamp(), {});
            for (const char *text : {"un", "deux", "trois"})
                queue.submit({stackOf(QString::fromLatin1(text)), 1, fixedNow});
        }
        QCOMPARE(onDisk(), QStringLiteral("trois"));
        // Only the notes file remains, with no temporary or backup file beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"notes.json"});
    }
};

QTEST_GUILESS_MAIN(TestNoteSaveQueue)
#include "tst_notesavequeue.moc"
