/*
 * Builds a private X desktop for tests. start() makes the temporary HOME with its config, data,
 * runtime and notes folders, writes the window manager's configuration, starts the Xvfb server,
 * builds m_environment from the test's own environment plus the desktop's variables, and then
 * starts openbox and polls xprop until it takes the screen. Every later program (launch,
 * launchProgram, run) goes through the private start(), so it gets m_environment and HOME as its
 * working folder; enter() copies the same variables into the test process itself. start() must
 * therefore come before any of them, since m_environment is empty until then.
 */
#include "support/DesktopSession.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

// No key or mouse bindings: the application's keys must reach it.
constexpr char openboxConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard></keyboard>
  <mouse></mouse>
  <desktops><number>1</number></desktops>
</openbox_config>
)";

// What the session sets in, or removes from, its programs' environment.
constexpr const char *sessionVariables[] = {"DISPLAY",         "HOME",
                                            "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                            "XDG_RUNTIME_DIR", "ONDREL_NOTES_FILE",
                                            "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
                                            "WAYLAND_DISPLAY"};

} // namespace

// Only stores the choices; no folder, server or process exists until start().
DesktopSession::DesktopSession(WindowManager windowManager, QSize screenSize)
    : m_windowManagerKind(windowManager), m_screenSize(screenSize)
{}

// Members end in reverse order of declaration, so the temporary HOME is removed only after the
// server and every program are gone.
DesktopSession::~DesktopSession() = default;

QString DesktopSession::runtimeDir() const
{
    return m_home.filePath(QStringLiteral("run"));
}

QString DesktopSession::notesFile() const
{
    return m_home.filePath(QStringLiteral("notes/notes.json"));
}

bool DesktopSession::start(QString *error)
{
    // Stores the reason only when the caller asked for one, and returns false so that each check
    // fits in one return.
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // QTemporaryDir may have failed to create its folder.
    if (!m_home.isValid()) return fail(QStringLiteral("no temporary folder"));
    const QString config = m_home.filePath(QStringLiteral(".config"));
    const QString data = m_home.filePath(QStringLiteral(".local/share"));
    // mkpath also makes missing parents and succeeds on a folder that already exists.
    for (const QString &dir :
         {config, data, runtimeDir(), m_home.filePath(QStringLiteral("notes"))})
        if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot make ") + dir);
    // With a looser mode Qt falls back to a shared folder in /tmp.
    if (!QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner))
        return fail(QStringLiteral("cannot protect the runtime folder"));
    const QString rc = m_home.filePath(QStringLiteral("openbox-rc.xml"));
    if (!TestSupport::writeFile(rc, openboxConfig)) return fail(QStringLiteral("no openbox rc"));

    // The server writes its own reason into `error`, so this failure is not wrapped in fail().
    if (!m_xvfb.start(error, m_screenSize)) return false;

    // Built from the system environment so that PATH and the like carry over to the desktop's
    // programs.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("DISPLAY"), display());
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    m_environment.insert(QStringLiteral("ONDREL_NOTES_FILE"), notesFile());
    // Forces X11 even when the test runs inside a Wayland session; removing WAYLAND_DISPLAY below
    // serves the same end.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No session bus. Where dbus-launch is installed, libdbus starts one for
    // the display; its launcher ends it when the display's server ends.
    m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Removed rather than emptied, so that enter() also unsets it in the test process.
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    // Without a window manager the session is ready here, and m_windowManager stays null.
    if (m_windowManagerKind == WindowManager::none) return true;
    m_windowManager = start(QStringLiteral("openbox"),
                            {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), rc});
    // This only proves that openbox was executed; whether it manages the screen is checked next.
    if (!m_windowManager->waitForStarted(10000))
        return fail(QStringLiteral("openbox did not start"));
    // Keeps the last xprop output for the error message.
    QByteArray seen;
    // A manager sets _NET_SUPPORTING_WM_CHECK on the root window, which xprop then prints as
    // "window id # 0x…"; polled for up to waitFor's default 10 s.
    const bool managed = waitFor([&] {
        seen = run(QStringLiteral("xprop"),
                   {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        return seen.contains("window id");
    });
    return managed || fail(QStringLiteral("openbox did not take the screen: ") +
                           QString::fromLocal8Bit(m_windowManager->readAllStandardError() + seen));
}

void DesktopSession::enter() const
{
    // Each listed name is either copied or unset, so the removed bus and Wayland variables are not
    // inherited. Names added only through setEnvironmentVariable are not in the list and are not
    // copied.
    for (const char *name : sessionVariables) {
        const QString key = QString::fromLatin1(name);
        if (m_environment.contains(key))
            qputenv(name, m_environment.value(key).toLocal8Bit());
        else
            qunsetenv(name);
    }
}

std::unique_ptr<TestProcess> DesktopSession::start(const QString &program,
                                                   const QStringList &arguments)
{
    auto process = std::make_unique<TestProcess>();
    // A copy of the environment at this moment: a later setEnvironmentVariable does not reach
    // programs that are already running.
    process->setProcessEnvironment(m_environment);
    process->setWorkingDirectory(m_home.path());
    process->start(program, arguments);
    return process;
}

void DesktopSession::setEnvironmentVariable(const QString &name, const QString &value)
{
    m_environment.insert(name, value);
}

QProcess *DesktopSession::launch(const QStringList &arguments)
{
    return launchProgram(TestSupport::binPath(QStringLiteral("ondrel")), arguments);
}

QProcess *DesktopSession::launchProgram(const QString &program, const QStringList &arguments)
{
    // The session keeps ownership, so the returned pointer stays valid until the session ends.
    m_apps.push_back(start(program, arguments));
    return m_apps.back().get();
}

qint64 DesktopSession::activeWindowPid()
{
    // xprop prints e.g. "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1a00003", and the match
    // captures "0x1a00003".
    const QByteArray root = run(QStringLiteral("xprop"),
                                {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const QRegularExpressionMatch window =
        QRegularExpression(QStringLiteral("# (0x[0-9a-f]+)")).match(QString::fromLatin1(root));
    // "0x0" means no window is active; missing output means the property is not set.
    if (!window.hasMatch() || window.captured(1) == QLatin1StringView("0x0")) return 0;
    const QByteArray pid = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window.captured(1),
                                                         QStringLiteral("_NET_WM_PID")});
    // From e.g. "_NET_WM_PID(CARDINAL) = 4242" this gives 4242; a window without the property
    // gives 0.
    const QRegularExpressionMatch number =
        QRegularExpression(QStringLiteral("= (\\d+)")).match(QString::fromLatin1(pid));
    return number.hasMatch() ? number.captured(1).toLongLong() : 0;
}

QByteArray DesktopSession::run(const QString &program, const QStringList &arguments, int *exitCode)
{
    auto process = start(program, arguments);
    const bool finished = process->waitForFinished(10000);
    // -1 when the helper outlived the 10 s limit or crashed; otherwise its own exit code.
    if (exitCode)
        *exitCode =
            finished && process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    // Returns whatever output was collected, even after a timeout.
    return process->readAllStandardOutput();
}

bool DesktopSession::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // Lets queued signals, socket data and D-Bus replies be handled while waiting; the short
        // sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
