#pragma once

#include "support/TestProcess.h"
#include "support/XvfbServer.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <list>
#include <memory>

// A private desktop for tests on a real X server: an Xvfb server, openbox
// with a configuration that binds no keys (its defaults take
// Ctrl+Alt+arrows, Alt+Tab and more), and a temporary HOME with XDG config
// and data folders, a runtime folder of mode 0700 and ONDREL_NOTES_FILE.
// Every process it starts ends with it, and with the test process (see
// TestProcess).
class DesktopSession {
public:
    enum class WindowManager { openbox, none };

    // `screenSize`: the size of the server's one screen.
    explicit DesktopSession(WindowManager windowManager = WindowManager::openbox,
                            QSize screenSize = XvfbServer::defaultScreenSize);
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Starts the X server and the window manager and waits until the
    // manager runs; false with a reason on failure.
    bool start(QString *error = nullptr);

    const QString &display() const { return m_xvfb.display(); }
    QString home() const { return m_home.path(); }
    QString runtimeDir() const;
    QString notesFile() const;
    // The environment of programs run on this desktop; set once started.
    const QProcessEnvironment &environment() const { return m_environment; }
    // Sets a variable for the programs started from now on.
    void setEnvironmentVariable(const QString &name, const QString &value);
    // Makes the test process itself a program of this desktop: its
    // environment as above, with the xcb platform. Before the
    // QGuiApplication exists.
    void enter() const;

    // Starts build/bin/ondrel with `arguments`; the session owns the process.
    QProcess *launch(const QStringList &arguments = {});
    // The same with another build of the program.
    QProcess *launchProgram(const QString &program, const QStringList &arguments = {});
    // Runs a helper (xprop, xdotool…) to its end; its standard output.
    QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
    // The process that owns the window the window manager calls active; 0
    // when there is none.
    qint64 activeWindowPid();

    // Checks `condition` until it holds or `timeoutMs` passed; false then.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);

    // The main() of a test whose process is itself a program of the desktop:
    // starts a session, enters it, then runs the Test object's functions
    // under an Application (QGuiApplication or QApplication).
    template <class Application, class Test>
    static int exec(int argc, char **argv, WindowManager windowManager = WindowManager::openbox)
    {
        DesktopSession session(windowManager);
        QString error;
        if (!session.start(&error)) {
            qCritical("%s", qPrintable(error));
            return 1;
        }
        session.enter();
        Application app(argc, argv);
        Test test;
        return QTest::qExec(&test, argc, argv);
    }

private:
    std::unique_ptr<TestProcess> start(const QString &program, const QStringList &arguments);

    WindowManager m_windowManagerKind;
    QSize m_screenSize;
    QTemporaryDir m_home;
    XvfbServer m_xvfb;
    QProcessEnvironment m_environment;
    // Destroyed in reverse order: the applications first, so that they see
    // their display until they end, the server last.
    std::unique_ptr<TestProcess> m_windowManager;
    std::list<std::unique_ptr<TestProcess>> m_apps;
};
