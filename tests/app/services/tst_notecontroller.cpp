#include "app/services/NoteController.h"

#include "app/services/HeldNoteWriter.h"
#include "app/services/NotesFileLock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QDateTime fixedNow(QDate(2024, 3, 5), QTime(13, 7, 9), Qt::UTC);

// Waits a tenth of the program's, in the same order. A check that nothing
// is written later waits `pastDelaysMs`, longer than any of them.
constexpr NoteController::Delays quick{60, 300, 500, 6000};
constexpr int pastDelaysMs = 200;

struct stat statusOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Sets a file's modification time `seconds` later than it is.
bool moveTime(const QString &path, int seconds)
{
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = statusOf(path).st_mtim;
    times[1].tv_sec += seconds;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Gives a file back a modification time it had.
bool restoreTime(const QString &path, const struct timespec &modified)
{
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = modified;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A disk whose writes fail with a cause the test sets, or else go through the
// repository's plain save. It notes when each write was tried.
class ScriptedDisk {
public:
    ScriptedDisk() { m_clock.start(); }

    NoteSaveQueue::Writer writer(const QString &path)
    {
        return [this, repository = NoteRepository(path)](const NoteSaveQueue::Request &request,
                                                         NoteSaveQueue::Outcome &outcome) {
            std::lock_guard lock(m_mutex);
            m_tries << m_clock.elapsed();
            if (m_cause.isEmpty()) {
                repository.save(request.stack);
                outcome.ok = true;
            } else {
                outcome.message = m_cause;
                outcome.detail = m_cause + QStringLiteral(" (errno)");
            }
        };
    }
    void fail(const QString &cause)
    {
        std::lock_guard lock(m_mutex);
        m_cause = cause;
    }
    // When each write was tried, in ms.
    QList<qint64> tries()
    {
        std::lock_guard lock(m_mutex);
        return m_tries;
    }

private:
    std::mutex m_mutex;
    QString m_cause;
    QList<qint64> m_tries;
    QElapsedTimer m_clock;
};

// The lines of the "ondrel.notes" category while it lives (the program
// logs from the main thread only); the others go on to the test's log.
class NotesLog {
public:
    NotesLog()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(handler);
    }
    ~NotesLog() { qInstallMessageHandler(s_previous); }
    static const QStringList &lines() { return s_lines; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "ondrel.notes") == 0)
            s_lines << text;
        else
            s_previous(type, context, text);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestNoteController : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

    std::unique_ptr<NoteController> make(NoteController::Delays delays = quick,
                                         NoteSaveQueue::Writer writer = {})
    {
        return std::make_unique<NoteController>(
            NoteRepository(m_path),
            NoteController::Options{[] { return fixedNow; }, delays, std::move(writer)});
    }
    bool written() const { return QFileInfo::exists(m_path); }
    // Saves a stack of notes "A", "B", "C" (C current) as the existing file.
    NoteStack seed()
    {
        const QDateTime t = fixedNow.addDays(-1);
        NoteStack stack({Note(QUuid::createUuid(), QStringLiteral("A"), t),
                         Note(QUuid::createUuid(), QStringLiteral("B"), t),
                         Note(QUuid::createUuid(), QStringLiteral("C"), t)});
        NoteRepository(m_path).save(stack);
        return stack;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("notes.json"));
    }

    void loadsExistingFile()
    {
        const NoteStack stack = seed();
        const auto c = make();
        QCOMPARE(c->stack(), stack);
        QVERIFY(c->persistenceError().isEmpty());
        QVERIFY(c->canSave());
        QVERIFY(!c->isDirty());
        QCOMPARE(c->filePath(), m_path);
    }

    void recoveredFileMessage()
    {
        QVERIFY(TestSupport::writeFile(m_path, "{\"version\":2,\"notes\":[]}"));
        const QString message = QStringLiteral("Le fichier de notes était illisible ; il a été mis "
                                               "de côté (notes.unreadable-20240305-140709.json).");
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        const auto c = make();
        QCOMPARE(c->persistenceError(), message);
        QVERIFY(c->canSave());
        // Saving works and writes a new file.
        c->updateText(QStringLiteral("x"));
        c->saveNow();
        QVERIFY(NoteRepository::decode(TestSupport::readFile(m_path)));
    }

    void loadFailureDisablesSaving_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("backup name taken")
            << "taken"
            << QString::fromUtf16(u"impossible de mettre %1 de côté : notes.unreadable-"
                                  u"20240305-140709.json existe déjà");
        QTest::newRow("folder at the path")
            << "folder" << QString::fromUtf16(u"%1 n\u2019est pas un fichier ordinaire");
    }
    void loadFailureDisablesSaving()
    {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        if (situation == u"taken") {
            QVERIFY(TestSupport::writeFile(m_path, "garbage"));
            QVERIFY(TestSupport::writeFile(
                m_dir->filePath(QStringLiteral("notes.unreadable-20240305-140709.json")), "old"));
        } else {
            QVERIFY(QDir().mkpath(m_path));
        }
        const QString message =
            QStringLiteral("Notes illisibles : enregistrement désactivé pour ne "
                           "rien écraser (%1).")
                .arg(reason.arg(m_path));
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        const auto c = make();
        QCOMPARE(c->persistenceError(), message);
        QVERIFY(!c->canSave());
        QCOMPARE(c->stack().count(), 1);
        QVERIFY(c->stack().current().isBlank());

        // Edits and commands change the stack but never write.
        c->updateText(QStringLiteral("typed"));
        c->perform(NoteCommand::NewNote);
        c->saveNow();
        QVERIFY(!c->hasPendingSave());
        QTest::qWait(pastDelaysMs);
        QCOMPARE(c->stack().count(), 2);
        if (situation == u"taken")
            QCOMPARE(TestSupport::readFile(m_path), QByteArray("garbage"));
        else
            QVERIFY(QFileInfo(m_path).isDir());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
                 situation == u"taken" ? 2 : 1);
    }

    // A load started ahead on another thread ends as a load in place does:
    // the stack, the file moved aside, or the error that stops saving.
    void loadAhead_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("notes") << "notes";
        QTest::newRow("unreadable") << "unreadable";
        QTest::newRow("folder at the path") << "folder";
    }
    void loadAhead()
    {
        QFETCH(QString, situation);
        NoteStack stack;
        if (situation == u"notes")
            stack = seed();
        else if (situation == u"unreadable")
            QVERIFY(TestSupport::writeFile(m_path, "garbage"));
        else
            QVERIFY(QDir().mkpath(m_path));
        const QString message =
            situation == u"unreadable"
                ? QStringLiteral("Le fichier de notes était illisible ; il a été mis de côté "
                                 "\\(notes\\.unreadable-\\d{8}-\\d{6}\\.json\\)\\.")
                : QStringLiteral("Notes illisibles : .*n\u2019est pas un fichier ordinaire\\)\\.");
        if (situation != u"notes")
            QTest::ignoreMessage(QtCriticalMsg,
                                 QRegularExpression(QLatin1Char('^') + message + u'$'));

        NoteController c(NoteRepository(m_path), NoteController::loadAhead(NoteRepository(m_path)));
        QCOMPARE(c.filePath(), m_path);
        QCOMPARE(c.canSave(), situation != u"folder");
        if (situation == u"notes") {
            QCOMPARE(c.stack(), stack);
            QVERIFY(c.persistenceError().isEmpty());
        } else {
            QVERIFY(c.stack().current().isBlank());
            QVERIFY2(QRegularExpression(QLatin1Char('^') + message + u'$')
                         .match(c.persistenceError())
                         .hasMatch(),
                     qPrintable(c.persistenceError()));
        }
        QCOMPARE(QFileInfo::exists(m_path), situation != u"unreadable");
    }

    // Three edits 200 ms apart write once, 600 ms after the last one: the
    // program's own delays.
    void debouncedSave()
    {
        const auto c = make(NoteController::Delays());
        QElapsedTimer sinceLastEdit;
        auto notWrittenYet = [&] {
            // Meaningful only while the last edit is less than 600 ms old.
            const bool exists = written();
            if (sinceLastEdit.elapsed() < 600) QVERIFY(!exists);
        };
        for (const char *text : {"a", "ab", "abc"}) {
            sinceLastEdit.start();
            c->updateText(QString::fromLatin1(text));
            QVERIFY(c->isDirty());
            QVERIFY(c->hasPendingSave());
            QTest::qWait(200);
            notWrittenYet();
        }
        while (!written()) {
            QTest::qWait(5);
            QVERIFY(sinceLastEdit.elapsed() < 5000);
        }
        QVERIFY(sinceLastEdit.elapsed() >= 600);
        const auto saved = NoteRepository::decode(TestSupport::readFile(m_path));
        QVERIFY(saved);
        QCOMPARE(saved->current().text, QStringLiteral("abc"));
        QTRY_VERIFY(!c->isDirty());
        QVERIFY(!c->hasPendingSave());
        // Exactly one write: nothing comes later.
        QVERIFY(QFile::remove(m_path));
        QTest::qWait(700);
        QVERIFY(!written());
    }

    // Typing without a pause is saved too: at the latest a while after the
    // first unsaved edit (3 s in the program), while the typing goes on; the
    // end of the typing is saved a moment after the last key (600 ms).
    void steadyTypingIsSaved()
    {
        // A key every 10 ms; a pause of 250 ms ends the typing, a write
        // comes 600 ms after the first unsaved key.
        const NoteController::Delays delays{250, 600, quick.retry, quick.longestRetry};
        const auto c = make(delays);
        QElapsedTimer typing;
        typing.start();
        QString text;
        qint64 firstWrite = -1;
        QString firstSaved;
        while (typing.elapsed() < delays.afterFirstEdit * 3 / 2) {
            text += u'x';
            c->updateText(text);
            QTest::qWait(10);
            if (firstWrite < 0 && written()) {
                firstWrite = typing.elapsed();
                const auto saved = NoteRepository::decode(TestSupport::readFile(m_path));
                QVERIFY(saved);
                firstSaved = saved->current().text;
            }
        }
        QVERIFY2(firstWrite >= 0, "nothing was saved while typing");
        QVERIFY2(firstWrite >= delays.afterFirstEdit, qPrintable(QString::number(firstWrite)));
        QVERIFY(!firstSaved.isEmpty() && text.startsWith(firstSaved) && firstSaved != text);
        QTRY_COMPARE(NoteRepository::decode(TestSupport::readFile(m_path))->current().text, text);
        QTRY_VERIFY(!c->isDirty());
    }

    // Another program changed the notes file since this process read or
    // wrote it: its version is kept beside the file under a backup name, the
    // stack is saved, and the line above the editor says where the other
    // version went. A change of the time alone keeps nothing.
    void anotherProgramsChangeIsKept_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("renamed into place") << "rename" << true;
        QTest::newRow("rewritten in place") << "rewrite" << true;
        QTest::newRow("rewritten in place, same size") << "same size" << true;
        QTest::newRow("rewritten in place, same size and time") << "same size and time" << true;
        QTest::newRow("created after a fresh start") << "create" << true;
        QTest::newRow("touched") << "touch" << false;
        QTest::newRow("removed") << "remove" << false;
    }
    void anotherProgramsChangeIsKept()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        if (change != u"create") seed();
        const auto c = make();
        if (change != u"create") {
            c->updateText(QStringLiteral("mine"));
            c->saveNow();
        }
        const QByteArray ours = TestSupport::readFile(m_path);

        // The other program's version: other notes, or our bytes changed in
        // one place, so that size and all but the time stay.
        NoteStack other({Note(QUuid::createUuid(), QStringLiteral("theirs"), fixedNow)});
        QByteArray theirs = NoteRepository::encode(other);
        if (change == u"rename") {
            const QString temporary = m_dir->filePath(QStringLiteral(".sync-tmp"));
            QVERIFY(TestSupport::writeFile(temporary, theirs));
            QCOMPARE(::rename(QFile::encodeName(temporary).constData(),
                              QFile::encodeName(m_path).constData()),
                     0);
        } else if (change == u"rewrite" || change.startsWith(u"same size") || change == u"create") {
            const struct stat before = statusOf(m_path);
            if (change.startsWith(u"same size")) {
                theirs = ours;
                theirs.replace("mine", "MINE");
            }
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
            QCOMPARE(file.write(theirs), theirs.size());
            file.close();
            if (change != u"create") QCOMPARE(statusOf(m_path).st_ino, before.st_ino);
            // However close to our save, a real writer moves the time on;
            // some put it back.
            if (change == u"same size") QVERIFY(moveTime(m_path, 1));
            if (change == u"same size and time") {
                QVERIFY(restoreTime(m_path, before.st_mtim));
                QCOMPARE(statusOf(m_path).st_size, before.st_size);
            }
        } else if (change == u"touch") {
            theirs = ours;
            QVERIFY(moveTime(m_path, 1));
        } else {
            QVERIFY(QFile::remove(m_path));
        }

        QSignalSpy errors(c.get(), &NoteController::persistenceErrorChanged);
        if (kept)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Fichier de notes modifié")));
        c->updateText(QStringLiteral("mine, later"));
        c->saveNow();
        QCOMPARE(TestSupport::readFile(m_path), NoteRepository::encode(c->stack()));
        const QString backup =
            m_dir->filePath(QStringLiteral("notes.unreadable-20240305-140709.json"));
        QCOMPARE(QFileInfo::exists(backup), kept);
        if (kept) {
            QCOMPARE(TestSupport::readFile(backup), theirs);
            QCOMPARE(statusOf(backup).st_mode & 07777, 0600u);
            QCOMPARE(c->persistenceError(),
                     QString::fromUtf16(u"Le fichier de notes a \u00e9t\u00e9 modifi\u00e9 par un "
                                        u"autre programme : sa version est gard\u00e9e dans %1.")
                         .arg(backup));
            QCOMPARE(errors.size(), 1);
        } else {
            QVERIFY(c->persistenceError().isEmpty());
            QCOMPARE(errors.size(), 0);
        }
        // Told once: the next save keeps nothing more.
        c->updateText(QStringLiteral("mine, even later"));
        c->saveNow();
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("notes.unreadable-*")}).size(),
                 kept ? 1 : 0);
        QCOMPARE(errors.size(), kept ? 1 : 0);
    }

    void sameTextDoesNothing()
    {
        seed();
        const auto c = make();
        QSignalSpy changes(c.get(), &NoteController::stackChanged);
        QSignalSpy edits(c.get(), &NoteController::currentTextChanged);
        c->updateText(QStringLiteral("C"));
        QVERIFY(!c->isDirty());
        QVERIFY(!c->hasPendingSave());
        QCOMPARE(changes.size(), 0);
        QCOMPARE(edits.size(), 0);
    }

    // An edit is announced as a change of the current note's text, with
    // that text; the notes and which one is current stay as they were, so
    // nothing announces a new stack (views would load the note again).
    void editStampsAndAnnounces()
    {
        seed();
        const auto c = make();
        const QList<Note> before = c->stack().notes();
        QSignalSpy changes(c.get(), &NoteController::stackChanged);
        QSignalSpy edits(c.get(), &NoteController::currentTextChanged);
        c->updateText(QStringLiteral("C2"));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).at(0).toString(), QStringLiteral("C2"));
        QCOMPARE(c->stack().current().text, QStringLiteral("C2"));
        QCOMPARE(c->stack().current().modifiedAt, fixedNow);
        QCOMPARE(c->stack().current().id, before.last().id);
        QCOMPARE(c->stack().count(), before.size());
    }

    // Typing must not copy the whole list of notes: a slot that follows the
    // edits by reference leaves the list unshared, so edits stay in place.
    void typingDoesNotCopyTheNotes()
    {
        seed();
        const auto c = make();
        qsizetype seen = 0;
        connect(c.get(), &NoteController::currentTextChanged,
                [&](const QString &text) { seen += text.size(); });
        const Note *notes = c->stack().notes().constData();
        for (const char *text : {"C1", "C12", "C123"})
            c->updateText(QString::fromLatin1(text));
        QCOMPARE(c->stack().notes().constData(), notes);
        QCOMPARE(seen, 9);
        // A copy held elsewhere keeps its text; the next edit detaches once.
        const NoteStack held = c->stack();
        c->updateText(QStringLiteral("C1234"));
        QCOMPARE(held.current().text, QStringLiteral("C123"));
        const Note *detached = c->stack().notes().constData();
        QVERIFY(detached != notes);
        c->updateText(QStringLiteral("C12345"));
        QCOMPARE(c->stack().notes().constData(), detached);
        // Once a save is over, the saving thread holds no copy either.
        c->saveNow();
        c->updateText(QStringLiteral("C123456"));
        QCOMPARE(c->stack().notes().constData(), detached);
    }

    void saveNowCancelsPendingSave()
    {
        const auto c = make();
        c->saveNow(); // nothing changed: nothing written
        QVERIFY(!written());
        c->updateText(QStringLiteral("x"));
        c->saveNow();
        QVERIFY(written());
        QVERIFY(!c->hasPendingSave());
        QVERIFY(QFile::remove(m_path));
        QTest::qWait(pastDelaysMs);
        QVERIFY(!written());
    }

    void commandsSaveAtOnce_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<QString>("currentText");
        QTest::addColumn<int>("count");
        QTest::newRow("older") << int(NoteCommand::Older) << true << "B" << 3;
        QTest::newRow("newer starts a note") << int(NoteCommand::Newer) << true << "" << 4;
        QTest::newRow("new note") << int(NoteCommand::NewNote) << true << "" << 4;
        QTest::newRow("newest, unchanged") << int(NoteCommand::Newest) << true << "C" << 3;
        QTest::newRow("delete") << int(NoteCommand::Delete) << true << "B" << 2;
        QTest::newRow("restore, nothing deleted") << int(NoteCommand::Restore) << true << "C" << 3;
        QTest::newRow("search") << int(NoteCommand::Search) << false << "C" << 3;
        QTest::newRow("clipboard") << int(NoteCommand::Clipboard) << false << "C" << 3;
        QTest::newRow("capture") << int(NoteCommand::CaptureText) << false << "C" << 3;
    }
    void commandsSaveAtOnce()
    {
        QFETCH(int, command);
        QFETCH(bool, writes);
        QFETCH(QString, currentText);
        QFETCH(int, count);
        seed();
        const auto c = make();
        QVERIFY(QFile::remove(m_path));
        QSignalSpy changes(c.get(), &NoteController::stackChanged);
        QSignalSpy edits(c.get(), &NoteController::currentTextChanged);
        c->perform(NoteCommand::Kind(command));
        QTRY_VERIFY(!c->isDirty());
        QCOMPARE(written(), writes);
        QCOMPARE(changes.size(), writes ? 1 : 0);
        QCOMPARE(edits.size(), 0);
        QCOMPARE(c->stack().current().text, currentText);
        QCOMPARE(c->stack().count(), count);
        if (writes) QCOMPARE(TestSupport::readFile(m_path), NoteRepository::encode(c->stack()));
    }

    void olderOnOldestStillWrites()
    {
        seed();
        const auto c = make();
        c->perform(NoteCommand::Older);
        c->perform(NoteCommand::Older);
        c->saveNow();
        QVERIFY(QFile::remove(m_path));
        c->perform(NoteCommand::Older);
        QTRY_VERIFY(written());
        QCOMPARE(c->stack().currentIndex(), 0);
    }

    void deleteThenRestore()
    {
        seed();
        const auto c = make();
        c->perform(NoteCommand::Delete);
        c->perform(NoteCommand::Restore);
        QCOMPARE(c->stack().current().text, QStringLiteral("C"));
        QTRY_VERIFY(!c->isDirty());
        QCOMPARE(NoteRepository::decode(TestSupport::readFile(m_path))->count(), 3);
    }

    void select()
    {
        const NoteStack stack = seed();
        const auto c = make();
        QVERIFY(QFile::remove(m_path));
        QVERIFY(c->select(stack.current().id));
        QVERIFY(!c->select(QUuid::createUuid()));
        QVERIFY(!written());
        QVERIFY(c->select(stack.notes().at(0).id));
        QTRY_VERIFY(!c->isDirty());
        QVERIFY(written());
        QCOMPARE(c->stack().currentIndex(), 0);
        QCOMPARE(NoteRepository::decode(TestSupport::readFile(m_path))->currentIndex(), 0);
    }

    void saveFailure()
    {
        // The folder does not exist at load; a file then takes its place.
        m_path = m_dir->filePath(QStringLiteral("sub/notes.json"));
        const auto c = make();
        QVERIFY(c->persistenceError().isEmpty());
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("sub")), "x"));
        QSignalSpy errors(c.get(), &NoteController::persistenceErrorChanged);
        const QString folder = m_dir->filePath(QStringLiteral("sub"));
        QTest::ignoreMessage(
            QtCriticalMsg,
            qPrintable(QStringLiteral("Enregistrement impossible : mkpath %1 failed").arg(folder)));
        c->updateText(QStringLiteral("x"));
        c->saveNow();
        const QString message =
            QStringLiteral("Enregistrement impossible : impossible de créer le dossier %1")
                .arg(folder);
        QCOMPARE(c->persistenceError(), message);
        QCOMPARE(errors.size(), 1);
        QVERIFY(c->isDirty());

        // A successful save clears the message at once.
        QVERIFY(QFile::remove(folder));
        c->saveNow();
        QVERIFY(!c->isDirty());
        QVERIFY(written());
        QCOMPARE(c->persistenceError(), QString());
        QCOMPARE(errors.size(), 2);
    }

    // After a failed save nothing needs to happen for the next try: it comes
    // by itself a few seconds later, and at once when asked (the window
    // gains the focus). The first success clears the message.
    void failedSaveIsRetried_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("by itself") << false;
        QTest::newRow("when asked") << true;
    }
    void failedSaveIsRetried()
    {
        QFETCH(bool, asked);
        m_path = m_dir->filePath(QStringLiteral("sub/notes.json"));
        // Asked, the try must not wait for the timer: an hour.
        const int retry = asked ? 3600'000 : 50;
        const auto c = make({quick.afterEdit, quick.afterFirstEdit, retry, retry});
        const QString folder = m_dir->filePath(QStringLiteral("sub"));
        QVERIFY(TestSupport::writeFile(folder, "x"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Enregistrement")));
        c->updateText(QStringLiteral("x"));
        c->saveNow();
        QVERIFY(c->persistenceError().startsWith(u"Enregistrement impossible : "));
        // Still failing: asking again changes nothing, and the log does not
        // say it again (repeatedFailureIsToldOnce).
        c->retryFailedSave();
        QTRY_VERIFY(!c->isSaving());
        QVERIFY(c->persistenceError().startsWith(u"Enregistrement impossible : "));

        QVERIFY(QFile::remove(folder));
        QElapsedTimer clock;
        clock.start();
        if (asked) c->retryFailedSave();
        QTRY_VERIFY(written());
        if (asked) QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(c->persistenceError().isEmpty());
        QVERIFY(!c->isDirty());
        QCOMPARE(NoteRepository::decode(TestSupport::readFile(m_path))->current().text,
                 QStringLiteral("x"));
        // With nothing failing, asking writes nothing.
        QVERIFY(QFile::remove(m_path));
        c->retryFailedSave();
        QTest::qWait(pastDelaysMs);
        QVERIFY(!written());
    }

    // A disk that stays full: one line in the log however many tries fail
    // alike, one more for another cause, and the tries come less and less
    // often, up to the longest wait (a minute in the program). After a
    // success the next failure is told again, and tried again soon.
    void repeatedFailureIsToldOnce()
    {
        const NoteController::Delays delays{10, 100, 10, 80};
        ScriptedDisk disk;
        const auto c = make(delays, disk.writer(m_path));
        const NotesLog log;
        disk.fail(QStringLiteral("disque plein"));
        c->updateText(QStringLiteral("x"));
        // Waits that kept doubling would take 5 s for the tenth.
        QTRY_VERIFY_WITH_TIMEOUT(disk.tries().size() >= 10, 3000);
        QList<qint64> tries = disk.tries();
        for (int i = 1; i < 10; ++i) {
            const qint64 wait = std::min(delays.retry << (i - 1), delays.longestRetry);
            QVERIFY2(tries[i] - tries[i - 1] >= wait * 9 / 10,
                     qPrintable(QStringLiteral("try %1 came %2 ms after the one before, not %3")
                                    .arg(i)
                                    .arg(tries[i] - tries[i - 1])
                                    .arg(wait)));
        }
        QCOMPARE(log.lines(), QStringList{"Enregistrement impossible : disque plein (errno)"});
        QCOMPARE(c->persistenceError(), QStringLiteral("Enregistrement impossible : disque plein"));

        disk.fail(QStringLiteral("quota dépassé"));
        QTRY_COMPARE(log.lines().size(), 2);
        const qsizetype seen = disk.tries().size();
        QTRY_VERIFY(disk.tries().size() >= seen + 3);
        QCOMPARE(log.lines().last(),
                 QStringLiteral("Enregistrement impossible : quota dépassé (errno)"));
        QCOMPARE(log.lines().size(), 2);

        disk.fail(QString());
        QTRY_VERIFY(!c->isDirty());
        QVERIFY(c->persistenceError().isEmpty());
        disk.fail(QStringLiteral("quota dépassé"));
        c->updateText(QStringLiteral("xy"));
        QTRY_COMPARE(log.lines().size(), 3);
        QCOMPARE(log.lines().last(),
                 QStringLiteral("Enregistrement impossible : quota dépassé (errno)"));
        const qsizetype failed = disk.tries().size();
        QTRY_VERIFY(disk.tries().size() > failed);
        tries = disk.tries();
        QVERIFY2(tries[failed] - tries[failed - 1] < delays.longestRetry,
                 qPrintable(QString::number(tries[failed] - tries[failed - 1])));
        disk.fail(QString());
        QTRY_VERIFY(!c->isDirty());
    }

    // A notes folder not writable at start (mode 0500) keeps the notes
    // read-only. Once it is writable again the lock is taken as failed saves
    // are retried (by the timer, or at once when asked: the panel
    // activated), the file is read again if it changed meanwhile, saving
    // comes back and the persistence line says so until the next save.
    // Modes bind only a user who is not root: the child runs as one.
    void savingComesBackWithTheFolder_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("line");
        const QString resumed =
            QStringLiteral("Enregistrement réactivé : les notes sont de nouveau enregistrées.");
        const QString reread =
            QStringLiteral("Enregistrement réactivé : le fichier de notes avait changé, il a été "
                           "relu.");
        QTest::newRow("by itself") << false << false << resumed;
        QTest::newRow("when asked") << true << false << resumed;
        QTest::newRow("file changed meanwhile") << true << true << reread;
    }
    void savingComesBackWithTheFolder()
    {
        if (TestSupport::threadSanitizer) QSKIP("no forked child under ThreadSanitizer");
        QFETCH(bool, asked);
        QFETCH(bool, changed);
        QFETCH(QString, line);
        seed();
        const QString folder = m_dir->path();
        const auto run = TestSupport::runUnprivileged(folder, [&] {
            QStringList seen;
            const auto state = [&](const NoteController &c) {
                seen << (c.canSave() ? "saving" : "read-only") << c.persistenceError()
                     << c.stack().current().text;
            };
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            NotesFileLock lock(m_path);
            // Asked, the try must not wait for the timer: an hour.
            const int retry = asked ? 3600'000 : 20;
            NoteController c(
                NoteRepository(m_path),
                NoteController::Options{[] { return fixedNow; },
                                        {quick.afterEdit, quick.afterFirstEdit, retry, retry},
                                        {}});
            c.waitForLock(lock);
            state(c);
            if (changed) {
                // Another program's version, written in place.
                QFile file(m_path);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    return QByteArray("open");
                file.write(NoteRepository::encode(NoteStack(
                    {Note(QUuid::createUuid(), QStringLiteral("changée ailleurs"), fixedNow)})));
            }
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (asked) {
                c.retryFailedSave();
                seen << "in time";
            } else {
                seen << (QTest::qWaitFor([&] { return c.canSave(); }, 5000) ? "in time" : "late");
            }
            state(c);
            c.updateText(QStringLiteral("écrite ensuite"));
            c.saveNow();
            state(c);
            const auto saved = NoteRepository::decode(TestSupport::readFile(m_path));
            seen << (saved ? saved->current().text + u' ' + QString::number(saved->count())
                           : QStringLiteral("unreadable"));
            seen << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u',');
            return seen.join(u'|').toUtf8();
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        const QString refused =
            QStringLiteral("Verrou des notes impossible à créer (%1 : accès refusé) : "
                           "enregistrement désactivé.")
                .arg(NotesFileLock::lockFileFor(m_path));
        const QString shown = changed ? QStringLiteral("changée ailleurs") : QStringLiteral("C");
        QCOMPARE(QString::fromUtf8(run.output).split(u'|'),
                 (QStringList{"read-only", refused, "C",        // at start
                              "in time", "saving", line, shown, // once writable
                              "saving", "", "écrite ensuite",   // saved
                              changed ? "écrite ensuite 1" : "écrite ensuite 3",
                              "notes.json,notes.json.lock"}));
    }

    // A save is encoded and written on a thread of its own: a command returns
    // before the file is replaced, typing goes on meanwhile, and saveNow()
    // returns once the newest text is on disk.
    void savesRunOffTheCallersThread()
    {
        seed();
        HeldNoteWriter held;
        const auto c = make(quick, held.writer(m_path));
        const auto before = statusOf(m_path).st_ino;

        c->perform(NoteCommand::NewNote);
        QVERIFY(held.waitForStarted(1));
        QCOMPARE(statusOf(m_path).st_ino, before);
        QVERIFY(c->isSaving());
        c->updateText(QStringLiteral("dernier mot"));
        std::thread releaser([&] { held.release(); });
        c->saveNow();
        releaser.join();
        QCOMPARE(held.missed(), 0);
        QVERIFY(!c->isSaving());
        QVERIFY(!c->isDirty());
        QCOMPARE(TestSupport::readFile(m_path), NoteRepository::encode(c->stack()));
        QCOMPARE(c->stack().count(), 4);
    }

    // A disk that takes no more than 8 KiB per file: a note too long to fit
    // fails in the middle of its write and stays unsaved; once it is
    // shortened, the save fits and the message goes.
    void saveFailingUnderFileSizeLimit()
    {
        if (TestSupport::threadSanitizer) QSKIP("no forked child under ThreadSanitizer");
        seed();
        const QByteArray seeded = TestSupport::readFile(m_path);
        const auto run = TestSupport::runWithFileSizeLimit(8192, [&] {
            const auto c = make();
            QStringList seen;
            const auto record = [&] {
                const QByteArray file = TestSupport::readFile(m_path);
                seen << (c->isDirty() ? "dirty" : "clean") << c->persistenceError()
                     << (file == seeded                               ? "file as seeded"
                         : file == NoteRepository::encode(c->stack()) ? "file holds the stack"
                                                                      : "other file");
            };
            c->updateText(QString(20000, u'x'));
            c->saveNow();
            record();
            c->updateText(QStringLiteral("court"));
            c->saveNow();
            record();
            return seen.join(u'|').toUtf8();
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        const QString message =
            QStringLiteral("Enregistrement impossible : impossible d’écrire %1 : "
                           "fichier trop volumineux")
                .arg(m_path);
        QCOMPARE(QString::fromUtf8(run.output).split(u'|'),
                 (QStringList{"dirty", message, "file as seeded", // after the failure
                              "clean", "", "file holds the stack"}));
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"notes.json"});
    }
};

QTEST_GUILESS_MAIN(TestNoteController)
#include "tst_notecontroller.moc"
