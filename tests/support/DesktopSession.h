#pragma once

#include "support/XvfbServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <list>
#include <memory>

// A private desktop for end-to-end tests of the program: an Xvfb server,
// openbox with a configuration that binds no keys (its defaults take
// Ctrl+Alt+arrows, Alt+Tab and more), and a temporary HOME with XDG config
// and data folders, a runtime folder of mode 0700 and ONDREL_NOTES_FILE.
// Every process it starts ends with it.
class DesktopSession {
public:
    DesktopSession();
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

private:
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments);

    QTemporaryDir m_home;
    XvfbServer m_xvfb;
    QProcessEnvironment m_environment;
    // Holds a connection open: the server ends with its last client.
    std::unique_ptr<QProcess> m_watcher;
    std::unique_ptr<QProcess> m_windowManager;
    std::list<std::unique_ptr<QProcess>> m_apps;
};
