/*
 * Helpers the tests share: file access whose failures give values that fail comparisons, runs of
 * ondrel-probe and of outside tools under time-outs, and forked children that run a body under a
 * file-size limit or another user. Every forked helper goes through runForked. It refuses to fork
 * while other threads run, has the child run a preparation step and then the body, sends the
 * body's bytes back over a pipe, and reports how the child ended.
 */
#include "TestSupport.h"

#include "support/TestProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A fixed marker rather than an empty array, so a missing file never equals expected empty
    // contents.
    if (!f.open(QIODevice::ReadOnly)) return QByteArrayLiteral("<unreadable>");
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write fails as a failed open does; Truncate drops older, longer contents.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

unsigned fileMode(const QString &path)
{
    struct stat st {};
    // ::stat follows symbolic links; ~0u has bits above 07777 set, so no real mode can equal it.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return ~0u;
    return unsigned(st.st_mode & 07777);
}

ProbeRun runProbe(const QStringList &args, const QByteArray &input,
                  const QProcessEnvironment &extraEnvironment)
{
    QProcess process;
    // Without extras the probe inherits the test's environment; with them, extras override
    // same-named system variables.
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extraEnvironment);
        process.setProcessEnvironment(env);
    }
    process.start(binPath(QStringLiteral("ondrel-probe")), args);
    if (!process.waitForStarted()) return {};
    process.write(input);
    // Closing stdin gives the probe end of file after `input`, so a probe that reads to the end
    // can finish.
    process.closeWriteChannel();
    // After 60 s the probe is killed and reaped, and the run is reported with exit code -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

void checkProbe(const QStringList &args, const QByteArray &input, int exitCode,
                const QByteArray &output)
{
    const ProbeRun run = runProbe(args, input);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, output);
    // Success must leave standard error empty and failure must write to it; the error text is
    // shown when this check fails.
    QVERIFY2(run.err.isEmpty() == (exitCode == 0), run.err.constData());
}

bool runTool(const QString &program, const QStringList &arguments)
{
    TestProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // Also false when the program never started; TestProcess's destructor kills a tool still
    // running after 30 s.
    if (!process.waitForFinished(30000)) {
        qWarning("%s did not finish: %s", qPrintable(program), qPrintable(process.errorString()));
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xdotool(const QStringList &arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments);
}

bool setKeyboardLayouts(const QString &layouts)
{
    return runTool(QStringLiteral("setxkbmap"),
                   {QStringLiteral("-rules"), QStringLiteral("evdev"), QStringLiteral("-model"),
                    QStringLiteral("pc105"), QStringLiteral("-layout"), layouts});
}

bool setFileSizeLimit(qint64 bytes)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    // A negative value means the hard limit, and a larger request is cut to it: 1000 bytes under a
    // hard limit of 500 gives 500, because setrlimit refuses a soft limit above the hard one.
    limit.rlim_cur = bytes < 0 ? limit.rlim_max : std::min(rlim_t(bytes), limit.rlim_max);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

namespace {

// The threads other than this one and QtTest's watchdog, which waits on a
// condition variable while a test function runs and so holds no lock the
// child could need.
QStringList otherThreads()
{
    QStringList others;
    const QString self = QString::number(::getpid());
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self) continue;
        const QString name =
            QString::fromUtf8(readFile(tasks + u'/' + tid + QStringLiteral("/comm")).trimmed());
        // Threads are told apart by their comm name: any thread named exactly "QtTest Watchdog" is
        // ignored, and the names collected here are what the error lists.
        if (name != u"QtTest Watchdog") others.append(name);
    }
    return others;
}

} // namespace

namespace {

// Runs `body` in a forked copy of this process once `prepare` (in the
// child) returned no error text; `caller` names the helper in the errors.
ChildRun runForked(const char *caller, const std::function<QByteArray()> &prepare,
                   const std::function<QByteArray()> &body)
{
    // This is checked before forking because only the forking thread exists in the child, and a
    // lock another thread held at fork time stays held there.
    if (const QStringList others = otherThreads(); !others.isEmpty()) {
        return {false, -1,
                QByteArray(caller) +
                    ": the test process runs other threads: " + others.join(u", ").toUtf8()};
    }
    int fds[2];
    if (::pipe(fds) != 0) return {false, -1, QByteArrayLiteral("pipe failed")};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {false, -1, QByteArrayLiteral("fork failed")};
    }
    if (pid == 0) {
        ::close(fds[0]);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        ::signal(SIGXFSZ, SIG_IGN);
        int code = 0;
        QByteArray out = prepare();
        // A non-empty text from `prepare` is its error: the body never runs and the child exits
        // with 3, as it also does when the body throws.
        if (!out.isEmpty()) {
            code = 3;
        } else {
            try {
                out = body();
            } catch (...) {
                out = "the body threw";
                code = 3;
            }
        }
        // The pipe is not a file: the size limit does not apply to it.
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            // A failed or zero-length write ends the child with 4 instead of the body's code.
            if (n <= 0) ::_exit(4);
            done += n;
        }
        // No exit handlers, no destructors: the test's objects belong to the parent.
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildRun run;
    char buffer[4096];
    // The parent drains the pipe to end of file before waiting, so a child that writes more than
    // the pipe holds is not left blocked. Reads interrupted by a signal are retried.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            run.output.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    // waitpid is retried on EINTR. On any other error the run comes back with exited false and
    // exitCode -1, holding whatever output arrived.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return run;
    }
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

ChildRun runWithFileSizeLimit(qint64 fileSizeLimit, const std::function<QByteArray()> &body)
{
    return runForked(
        "runWithFileSizeLimit",
        [&] { return setFileSizeLimit(fileSizeLimit) ? QByteArray() : "setrlimit failed"; }, body);
}

ChildRun runAs(const Identity &identity, const std::function<QByteArray()> &body,
               qint64 fileSizeLimit)
{
    return runForked(
        "runAs",
        [&] {
            // The supplementary groups and group ids change while the child still has root; once
            // setresuid drops root, neither call would be allowed.
            const gid_t group = gid_t(identity.gid);
            if (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 ||
                ::setresuid(uid_t(identity.uid), uid_t(identity.uid), uid_t(identity.uid)) != 0)
                return QByteArray("switching users failed");
            if (fileSizeLimit >= 0 && !setFileSizeLimit(fileSizeLimit))
                return QByteArray("setrlimit failed");
            return QByteArray();
        },
        body);
}

ChildRun runUnprivileged(const QString &folder, const std::function<QByteArray()> &body)
{
    if (::geteuid() != 0)
        return runForked(
            "runUnprivileged", [] { return QByteArray(); }, body);
    const struct passwd *nobody = ::getpwnam("nobody");
    // When no "nobody" entry exists, 65534 serves as both user and group.
    const Identity identity{nobody ? unsigned(nobody->pw_uid) : 65534u,
                            nobody ? unsigned(nobody->pw_gid) : 65534u};
    const QByteArray root = QFile::encodeName(folder);
    // lchown changes links themselves, not their targets, so nothing outside `folder` is given
    // away.
    bool given = ::lchown(root.constData(), identity.uid, identity.gid) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The walk stops at the first failure, and the error names `folder` even when a file inside it
    // failed.
    while (given && it.hasNext())
        given = ::lchown(QFile::encodeName(it.next()).constData(), identity.uid, identity.gid) == 0;
    if (!given) return {false, -1, "chown " + root + " failed"};
    return runAs(identity, body);
}

} // namespace TestSupport
