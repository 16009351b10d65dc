#include "app/services/NoteController.h"
#include "app/shell/ExitSaver.h"
#include "core/io/AtomicFileWriter.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

// Child modes of this test binary, each followed by a file path.
// --exit-with-pending: an edit is pending when the process calls exit(1),
// as Qt does when the display goes away.
constexpr char pendingExitOption[] = "--exit-with-pending";
// --exit-while-saving: the same while a large save is being written.
constexpr char savingExitOption[] = "--exit-while-saving";
// --write-past-limit: a write past the file-size limit, with the default
// SIGXFSZ action until the saver is made.
constexpr char pastLimitOption[] = "--write-past-limit";

// Makes the stack some 8 MB and starts writing it; the write is still under
// way when this returns.
void startLargeSave(NoteController &notes)
{
    notes.modifyStack([](NoteStack &stack, const QDateTime &now) {
        const QString text(2000, u'n');
        for (int i = 0; i < 4000; ++i) {
            stack.newNote(now);
            stack.updateCurrentText(text + QString::number(i), now);
        }
    });
}

int child(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (qstrcmp(argv[1], pendingExitOption) == 0) {
        NoteController notes{NoteRepository(path)};
        ExitSaver saver([&notes] { notes.saveNow(); });
        notes.updateText(QStringLiteral("tapé avant la perte de l’affichage"));
        std::exit(notes.hasPendingSave() ? 1 : 2);
    }
    if (qstrcmp(argv[1], savingExitOption) == 0) {
        NoteController notes{NoteRepository(path)};
        ExitSaver saver([&notes] { notes.saveNow(); });
        startLargeSave(notes);
        notes.updateText(QStringLiteral("tapé pendant l’enregistrement"));
        std::exit(notes.isSaving() ? 1 : 2);
    }
    const rlimit limit{4096, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    ExitSaver saver([] {});
    QString error;
    const bool ok = AtomicFileWriter::writeFile(path, QByteArray(12000, 'x'), &error);
    std::puts(ok ? "written" : "refused");
    return 0;
}

} // namespace

class TestExitSaver : public QObject {
    Q_OBJECT

    static QProcess *runChild(const char *option, const QString &path)
    {
        auto *process = new QProcess;
        process->start(QCoreApplication::applicationFilePath(), {QLatin1StringView(option), path});
        return process;
    }

private Q_SLOTS:
    // A terminating signal with an edit pending saves it and ends the event
    // loop with status 0.
    void signalSavesAndExits_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("saving");
        // clang-format off
        QTest::newRow("SIGTERM")                   << SIGTERM << false;
        QTest::newRow("SIGINT")                    << SIGINT  << false;
        QTest::newRow("SIGHUP")                    << SIGHUP  << false;
        QTest::newRow("SIGTERM, a save under way") << SIGTERM << true;
        // clang-format on
    }
    void signalSavesAndExits()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, saving);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.json"));
        NoteController notes{NoteRepository(path)};
        ExitSaver saver([&notes] { notes.saveNow(); });
        QSignalSpy received(&saver, &ExitSaver::signalReceived);
        if (saving) {
            startLargeSave(notes);
            QVERIFY(notes.isSaving());
        }
        notes.updateText(QStringLiteral("édition en attente"));
        QVERIFY(notes.hasPendingSave());

        // The application's own loop, as in the program (exit() ends it).
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        timeout.start(10000);
        QTimer::singleShot(0, [signalNumber] { std::raise(signalNumber); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toInt(), signalNumber);
        QVERIFY(!notes.hasPendingSave());
        const auto saved = NoteRepository::decode(TestSupport::readFile(path));
        QVERIFY(saved);
        QCOMPARE(saved->current().text, QStringLiteral("édition en attente"));
        QCOMPARE(saved->count(), saving ? 4000 : 1);
    }

    // exit() with an edit pending, as when the display goes away: the edit
    // is on disk, also when a save was being written at that moment.
    void pendingEditSurvivesExit_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        QTest::newRow("edit pending") << pendingExitOption << "tapé avant la perte de l’affichage";
        QTest::newRow("a save under way") << savingExitOption << "tapé pendant l’enregistrement";
    }
    void pendingEditSurvivesExit()
    {
        QFETCH(QString, option);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.json"));
        std::unique_ptr<QProcess> process(runChild(qPrintable(option), path));
        QVERIFY(process->waitForFinished(30000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 1);
        const auto saved = NoteRepository::decode(TestSupport::readFile(path));
        QVERIFY(saved);
        QCOMPARE(saved->current().text, text);
    }

    void writePastFileSizeLimitIsAnError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        std::unique_ptr<QProcess> process(runChild(pastLimitOption, path));
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->readAllStandardOutput().trimmed(), QByteArray("refused"));
        QVERIFY(!QFileInfo::exists(path));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 &&
        (qstrcmp(argv[1], pendingExitOption) == 0 || qstrcmp(argv[1], savingExitOption) == 0 ||
         qstrcmp(argv[1], pastLimitOption) == 0))
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    TestExitSaver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exitsaver.moc"
