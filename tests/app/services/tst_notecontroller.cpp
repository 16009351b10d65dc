#include "app/services/NoteController.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

const QDateTime fixedNow(QDate(2024, 3, 5), QTime(13, 7, 9), Qt::UTC);

} // namespace

class TestNoteController : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

    std::unique_ptr<NoteController> make()
    {
        return std::make_unique<NoteController>(NoteRepository(m_path), [] { return fixedNow; });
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
        QTest::qWait(700);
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

    // Three edits 200 ms apart write once, 600 ms after the last one.
    void debouncedSave()
    {
        const auto c = make();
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
        QVERIFY(!c->isDirty());
        QVERIFY(!c->hasPendingSave());
        // Exactly one write: nothing comes later.
        QVERIFY(QFile::remove(m_path));
        QTest::qWait(700);
        QVERIFY(!written());
    }

    void sameTextDoesNothing()
    {
        seed();
        const auto c = make();
        QSignalSpy changes(c.get(), &NoteController::stackChanged);
        c->updateText(QStringLiteral("C"));
        QVERIFY(!c->isDirty());
        QVERIFY(!c->hasPendingSave());
        QCOMPARE(changes.size(), 0);
    }

    void editStampsAndAnnounces()
    {
        seed();
        const auto c = make();
        QSignalSpy changes(c.get(), &NoteController::stackChanged);
        c->updateText(QStringLiteral("C2"));
        QCOMPARE(changes.size(), 1);
        const auto announced = changes.at(0).at(0).value<NoteStack>();
        QCOMPARE(announced.current().text, QStringLiteral("C2"));
        QCOMPARE(announced.current().modifiedAt, fixedNow);
        QCOMPARE(c->stack(), announced);
    }

    // Typing must not copy the whole list of notes: a slot that follows the
    // stack by reference leaves the list unshared, so edits stay in place.
    void typingDoesNotCopyTheNotes()
    {
        seed();
        const auto c = make();
        qsizetype seen = 0;
        connect(c.get(), &NoteController::stackChanged,
                [&](const NoteStack &stack) { seen += stack.current().text.size(); });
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
        QTest::qWait(700);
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
        c->perform(NoteCommand::Kind(command));
        QCOMPARE(written(), writes);
        QCOMPARE(changes.size(), writes ? 1 : 0);
        QCOMPARE(c->stack().current().text, currentText);
        QCOMPARE(c->stack().count(), count);
        QVERIFY(!c->isDirty());
        if (writes) QCOMPARE(TestSupport::readFile(m_path), NoteRepository::encode(c->stack()));
    }

    void olderOnOldestStillWrites()
    {
        seed();
        const auto c = make();
        c->perform(NoteCommand::Older);
        c->perform(NoteCommand::Older);
        QVERIFY(QFile::remove(m_path));
        c->perform(NoteCommand::Older);
        QVERIFY(written());
        QCOMPARE(c->stack().currentIndex(), 0);
    }

    void deleteThenRestore()
    {
        seed();
        const auto c = make();
        c->perform(NoteCommand::Delete);
        c->perform(NoteCommand::Restore);
        QCOMPARE(c->stack().current().text, QStringLiteral("C"));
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

        // A later successful save keeps the message.
        QVERIFY(QFile::remove(folder));
        c->saveNow();
        QVERIFY(!c->isDirty());
        QVERIFY(written());
        QCOMPARE(c->persistenceError(), message);
    }

    // A disk that takes no more than 8 KiB per file: a note too long to fit
    // fails in the middle of its write and stays unsaved; once it is
    // shortened, the save fits.
    void saveFailingUnderFileSizeLimit()
    {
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
                              "clean", message, "file holds the stack"}));
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"notes.json"});
    }
};

QTEST_GUILESS_MAIN(TestNoteController)
#include "tst_notecontroller.moc"
