#include "support/DesktopSession.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <csignal>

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
        QVERIFY(second->waitForFinished(10000));
        qInfo("second launch ended after %lld ms", clock.elapsed());
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }));

        type(session, QStringLiteral(" encore"));
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QVERIFY2(notes(session).contains("bonjour encore"), notes(session).constData());
        QVERIFY(!listening(session));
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
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
