// The show/hide key of the program as a user runs it, on a private X display
// with openbox: each press hides a shown and active panel and shows a hidden
// one, fifty times in a row, while every core is busy and the program now and
// then too busy to read the focus change before the key.
#include "support/DesktopSession.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;

class TestHotKeyToggle : public QObject {
    Q_OBJECT

    // The mapped window of process `pid`; empty when none is.
    static QString shownWindow(DesktopSession &session, qint64 pid)
    {
        const QByteArray ids = session.run(
            u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)});
        return QString::fromLatin1(ids.trimmed().split('\n').value(0));
    }
    // The window the window manager calls active; 0 when none is.
    static qulonglong activeWindow(DesktopSession &session)
    {
        const QByteArray root =
            session.run(u"xprop"_s, {u"-root"_s, u"_NET_ACTIVE_WINDOW"_s}).trimmed();
        const qsizetype at = root.lastIndexOf("0x");
        return at < 0 ? 0 : root.mid(at + 2).toULongLong(nullptr, 16);
    }
    static bool panelShown(DesktopSession &session, qint64 pid)
    {
        return !shownWindow(session, pid).isEmpty();
    }

    // The program stops (a long pass of its event loop, as under load) while
    // the window manager gives the panel the focus back from another
    // window, and the key comes before it runs again: it reads the focus
    // change and the key in one batch.
    static void stallThroughFocusChange(DesktopSession &session, QProcess *program)
    {
        const qint64 pid = program->processId();
        const QString panel = shownWindow(session, pid);
        QProcess *other = session.launchProgram(u"xmessage"_s, {u"une autre fenêtre"_s});
        QVERIFY(DesktopSession::waitFor([&] {
            const qulonglong active = activeWindow(session);
            return active != 0 && active != panel.toULongLong();
        }));
        ::kill(pid_t(pid), SIGSTOP);
        session.run(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, panel});
        session.run(u"xdotool"_s, {u"key"_s, u"alt+a"_s});
        ::kill(pid_t(pid), SIGCONT);
        other->kill();
    }

private Q_SLOTS:
    void toggles50TimesUnderLoad()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        session.run(u"setxkbmap"_s, {u"us"_s});
        QProcess *program = session.launch();
        const qint64 pid = program->processId();
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }));

        // One busy loop per core, ended with the session.
        for (int i = 0; i < QThread::idealThreadCount(); ++i)
            session.launchProgram(u"sh"_s, {u"-c"_s, u"while :; do :; done"_s});

        // The press comes at once or up to 0.3 s after the panel became
        // active or hidden; every other hiding press finds the program
        // stalled through the focus change that made the panel active.
        QRandomGenerator random(20250);
        bool shown = true;
        QElapsedTimer clock;
        for (int press = 1; press <= 50; ++press) {
            QTest::qWait(int(random.bounded(300)));
            clock.start();
            if (shown && press % 4 == 1) {
                stallThroughFocusChange(session, program);
                if (QTest::currentTestFailed()) return;
            } else {
                session.run(u"xdotool"_s, {u"key"_s, u"alt+a"_s});
            }
            shown = !shown;
            const bool reached = DesktopSession::waitFor(
                [&] {
                    return shown ? session.activeWindowPid() == pid && panelShown(session, pid)
                                 : !panelShown(session, pid);
                },
                5000);
            QVERIFY2(
                reached,
                qPrintable(u"press %1 should have %2 the panel (shown: %3, active: %4)"_s.arg(press)
                               .arg(shown ? u"shown"_s : u"hidden"_s)
                               .arg(panelShown(session, pid))
                               .arg(session.activeWindowPid() == pid)));
            qInfo("press %d: %s after %lld ms", press, shown ? "shown" : "hidden", clock.elapsed());
        }
        QCOMPARE(program->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestHotKeyToggle)
#include "tst_hotkeytoggle.moc"
