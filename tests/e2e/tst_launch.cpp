#include "core/notes/NoteRepository.h"
#include "support/DesktopSession.h"
#include "support/OtherX11Client.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

// The program as a user starts it, on a private X display.
class TestLaunch : public QObject {
    Q_OBJECT

    static bool listening(const DesktopSession &session)
    {
        return QFileInfo(session.runtimeDir() + QStringLiteral("/ondrel/instance")).exists();
    }

    static QByteArray notes(const DesktopSession &session)
    {
        return TestSupport::readFile(session.notesFile());
    }

    static void type(DesktopSession &session, const QString &text)
    {
        session.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                QStringLiteral("40"), text});
    }

    // The process named by the instance lock; 0 when there is none.
    static qint64 instanceHolder(const DesktopSession &session)
    {
        const QByteArray lock =
            TestSupport::readFile(session.runtimeDir() + QStringLiteral("/ondrel/instance.lock"));
        return lock.left(lock.indexOf('\n')).toLongLong();
    }

    static ino_t socketInode(const DesktopSession &session)
    {
        struct stat st {};
        const QByteArray path =
            QFile::encodeName(session.runtimeDir() + QStringLiteral("/ondrel/instance"));
        return ::lstat(path.constData(), &st) == 0 ? st.st_ino : 0;
    }

    // Waits until `process` has written `text` on its standard error.
    static bool says(QProcess *process, const QByteArray &text)
    {
        QByteArray said;
        return DesktopSession::waitFor([&] {
            said += process->readAllStandardError();
            return said.contains(text);
        });
    }

    static constexpr char notAnswering[] = "Ondrel est déjà ouvert mais ne répond pas.";
    static constexpr char starting[] = "Ondrel est en cours de démarrage.";

    // A first instance whose panel took the focus and saved `text` typed in
    // it; null when either did not happen.
    static QProcess *launchAndType(DesktopSession &session, const QString &text)
    {
        QProcess *first = session.launch();
        const qint64 pid = first->processId();
        if (!DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }))
            return nullptr;
        type(session, text);
        if (!DesktopSession::waitFor([&] { return notes(session).contains(text.toUtf8()); }))
            return nullptr;
        return first;
    }

    // A later launch hands over to the first instance and ends with 0.
    static void handsOver(QProcess *second, int timeoutMs = 10000)
    {
        QVERIFY(second->waitForFinished(timeoutMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
    }

    // A stopped first instance goes on (SIGCONT): the launch waiting for it
    // hands over, the first's panel takes the focus, what is typed there is
    // saved (the notes file then holds `saved`), and the first ends.
    static void resumeAndType(DesktopSession &session, QProcess *first, QProcess *second,
                              const QString &text, const QByteArray &saved, int timeoutMs)
    {
        const qint64 pid = first->processId();
        ::kill(pid_t(pid), SIGCONT);
        handsOver(second, timeoutMs);
        if (QTest::currentTestFailed()) return;
        QVERIFY(
            DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }, timeoutMs));
        type(session, text);
        QVERIFY(DesktopSession::waitFor([&] { return notes(session).contains(saved); }));
        terminate(first);
    }

    // Ends the first instance with SIGTERM, as a logout does; its notes are saved.
    static void terminate(QProcess *first)
    {
        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
    }

private Q_SLOTS:
    // Launch shows the panel with the editor focused; typed text reaches the
    // notes file; a second launch brings the panel back and ends with 0;
    // SIGTERM with an edit pending keeps the edit and ends with 0.
    void panelTypingAndSecondLaunch()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        session.run(QStringLiteral("setxkbmap"), {QStringLiteral("fr")});

        QElapsedTimer clock;
        clock.start();
        QProcess *first = session.launch();
        const qint64 pid = first->processId();
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }));
        qInfo("panel active after %lld ms", clock.elapsed());

        type(session, QStringLiteral("bonjour"));
        QVERIFY(DesktopSession::waitFor([&] { return notes(session).contains("bonjour"); }));

        clock.restart();
        QProcess *second = session.launch();
        handsOver(second);
        if (QTest::currentTestFailed()) return;
        qInfo("second launch ended after %lld ms", clock.elapsed());
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }));

        type(session, QStringLiteral(" encore"));
        terminate(first);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(notes(session).contains("bonjour encore"), notes(session).constData());
        QVERIFY(!listening(session));
    }

    // A first instance that is slow to start (here stopped while it loads a
    // large notes file, right after it took the instance lock): a second
    // launch waits for it, says so after a few seconds, never becomes an
    // instance, and hands over once the first answers. What the first then
    // types is saved, next to the notes it loaded.
    void slowFirstInstance()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        session.run(QStringLiteral("setxkbmap"), {QStringLiteral("fr")});
        QList<Note> many;
        const QDateTime then(QDate(2024, 3, 5), QTime(13, 7, 9), Qt::UTC);
        for (int i = 0; i < 50000; ++i)
            many << Note(QUuid::createUuid(), QStringLiteral("note %1 d’un long fichier").arg(i),
                         then);
        QVERIFY(TestSupport::writeFile(session.notesFile(),
                                       NoteRepository::encode(many, many.last().id)));

        QProcess *first = session.launch();
        const qint64 pid = first->processId();
        QVERIFY(DesktopSession::waitFor([&] { return instanceHolder(session) == pid; }));
        ::kill(pid_t(pid), SIGSTOP);
        qInfo("first stopped %s its panel showed",
              session.activeWindowPid() == pid ? "after" : "before");

        QElapsedTimer clock;
        clock.start();
        QProcess *second = session.launch();
        QVERIFY(says(second, notAnswering));
        qInfo("the second launch said so after %lld ms", clock.elapsed());
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(instanceHolder(session), pid);

        resumeAndType(session, first, second, QStringLiteral(" fin"), "long fichier fin", 30000);
        if (QTest::currentTestFailed()) return;
        const QByteArray saved = notes(session);
        QVERIFY(saved.contains("note 49999 d’un long fichier fin"));
        QCOMPARE(saved.count("d’un long fichier"), 50000);
    }

    // A first instance slow to start but running (here held up by another
    // client's grab of the X server, as by any long start): a second launch
    // waits quietly, says after a few seconds that Ondrel is starting and
    // never that it does not answer, and hands over once the first serves.
    void startingFirstInstance()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        OtherX11Client grabber(session.display().toLocal8Bit());
        QVERIFY(grabber.isConnected());
        QVERIFY(grabber.grabServer());
        QProcess *first = session.launch();
        const qint64 pid = first->processId();
        QVERIFY(DesktopSession::waitFor([&] { return instanceHolder(session) == pid; }));

        QElapsedTimer clock;
        clock.start();
        QProcess *second = session.launch();
        QByteArray said;
        QVERIFY(DesktopSession::waitFor(
            [&] {
                said += second->readAllStandardError();
                return said.contains(starting) || said.contains(notAnswering);
            },
            20000));
        qInfo("the second launch spoke after %lld ms", clock.elapsed());
        QVERIFY2(!said.contains(notAnswering), said.constData());
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(instanceHolder(session), pid);
        QCOMPARE(first->state(), QProcess::Running);

        grabber.ungrabServer();
        QVERIFY(second->waitForFinished(30000));
        said += second->readAllStandardError();
        QVERIFY2(!said.contains(notAnswering), said.constData());
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }, 30000));
        terminate(first);
    }

    // A first instance stopped (kill -STOP) after it saved typed text: a
    // second launch waits and says so, leaves the live socket in place, and
    // hands over when the first resumes; one instance remains, and the text
    // typed before and after is in the file.
    void stoppedFirstInstance()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        session.run(QStringLiteral("setxkbmap"), {QStringLiteral("fr")});
        QProcess *first = launchAndType(session, QStringLiteral("bonjour"));
        QVERIFY(first);
        const qint64 pid = first->processId();
        const ino_t socket = socketInode(session);
        QVERIFY(socket != 0);

        ::kill(pid_t(pid), SIGSTOP);
        QProcess *second = session.launch();
        QVERIFY(says(second, notAnswering));
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(instanceHolder(session), pid);
        QCOMPARE(socketInode(session), socket);

        resumeAndType(session, first, second, QStringLiteral(" encore"), "bonjour encore", 10000);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(notes(session).contains("bonjour encore"), notes(session).constData());
    }

    // Two instances from different runtime folders (two sessions of the
    // user, or two machines on one home) on one notes file: the second shows
    // the notes read-only, says who writes them, and saves nothing, neither
    // on commands nor at its end.
    void notesFileHasOneWriter()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        session.run(QStringLiteral("setxkbmap"), {QStringLiteral("fr")});
        QProcess *first = launchAndType(session, QStringLiteral("bonjour"));
        QVERIFY(first);
        const qint64 pid = first->processId();
        const QByteArray saved = notes(session);

        const QString otherRuntime = session.home() + QStringLiteral("/run-autre");
        QVERIFY(QDir().mkpath(otherRuntime));
        QVERIFY(::chmod(QFile::encodeName(otherRuntime).constData(), 0700) == 0);
        session.setEnvironmentVariable(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime);
        QProcess *second = session.launch();
        const qint64 secondPid = second->processId();
        QVERIFY(says(second, QStringLiteral("Les notes sont ouvertes par un autre Ondrel (machine "
                                            "%1, processus %2) : enregistrement désactivé.")
                                 .arg(QSysInfo::machineHostName())
                                 .arg(pid)
                                 .toUtf8()));
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == secondPid; }));
        type(session, QStringLiteral(" perdu"));
        session.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+n")});
        type(session, QStringLiteral("nouvelle"));
        terminate(second);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(notes(session), saved);
        QCOMPARE(first->state(), QProcess::Running);
        terminate(first);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(notes(session), saved);
        QVERIFY(!QFileInfo::exists(session.notesFile() + QStringLiteral(".lock")));
    }

    // Started without XDG_RUNTIME_DIR (su, ssh, some display managers), the
    // program runs as usual and its standard error stays empty: Qt's
    // English note about its default folder is no problem of the user's. A
    // runtime folder others may read is one, and Qt's word about it stays.
    void quietWithoutRuntimeFolder_data()
    {
        QTest::addColumn<int>("runtimeMode"); // -1: no XDG_RUNTIME_DIR
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("unset") << -1 << QByteArray();
        QTest::newRow("readable by others")
            << 0755 << QByteArray("QStandardPaths: wrong permissions on runtime directory");
    }
    void quietWithoutRuntimeFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(QByteArray, said);
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        // Fallback folders of its own, never the machine's shared ones.
        const QString temporary = session.home() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temporary));
        session.setEnvironmentVariable(QStringLiteral("TMPDIR"), temporary);
        QString runtime;
        if (runtimeMode >= 0) {
            runtime = session.home() + QStringLiteral("/run-ouvert");
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode)) == 0);
        }
        session.setEnvironmentVariable(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess *first = session.launch();
        const qint64 pid = first->processId();
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }));
        terminate(first);
        const QByteArray stderrText = first->readAllStandardError();
        if (said.isEmpty())
            QVERIFY2(stderrText.isEmpty(), stderrText.constData());
        else
            QVERIFY2(stderrText.contains(said), stderrText.constData());
        QVERIFY2(!stderrText.contains("XDG_RUNTIME_DIR not set"), stderrText.constData());
    }

    // A second launch with a file hands it to the first and ends with 0.
    void secondLaunchWithAFile()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        QProcess *first = session.launch();
        QVERIFY(DesktopSession::waitFor([&] { return listening(session); }));
        QProcess *second = session.launch({QStringLiteral("missing.txt")});
        handsOver(second);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(first->state(), QProcess::Running);
        terminate(first);
    }
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
