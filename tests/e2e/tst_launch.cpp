#include "support/DesktopSession.h"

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

private Q_SLOTS:
    // The first launch keeps running with no window; a second one hands
    // over to it and ends with status 0; SIGTERM ends the first with 0.
    void secondLaunchReachesTheFirst()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));

        QElapsedTimer clock;
        clock.start();
        QProcess *first = session.launch();
        QVERIFY(DesktopSession::waitFor([&] { return listening(session); }));
        qInfo("first instance listening after %lld ms", clock.elapsed());

        // No window of its own is shown.
        int code = 0;
        const QByteArray windows =
            session.run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(first->processId())},
                        &code);
        QVERIFY2(windows.trimmed().isEmpty(), windows.constData());

        for (const QStringList &arguments :
             {QStringList{}, QStringList{QStringLiteral("missing.txt")}}) {
            clock.restart();
            QProcess *second = session.launch(arguments);
            QVERIFY(second->waitForFinished(10000));
            qInfo("second launch (%d arguments) ended after %lld ms", int(arguments.size()),
                  clock.elapsed());
            QCOMPARE(second->exitStatus(), QProcess::NormalExit);
            QCOMPARE(second->exitCode(), 0);
            QCOMPARE(first->state(), QProcess::Running);
        }

        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(!listening(session));
    }
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
