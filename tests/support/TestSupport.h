#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Shared helpers for the tests.
namespace TestSupport {

// Path of a file under tests/data.
inline QString dataPath(const QString &relative)
{
    return QStringLiteral(ONDREL_TEST_DATA_DIR "/") + relative;
}

// Path of a built binary (build/bin).
inline QString binPath(const QString &name)
{
    return QStringLiteral(ONDREL_BIN_DIR "/") + name;
}

// Whole contents of a file, or "<unreadable>" when it cannot be read (so that
// a comparison with expected contents fails visibly).
QByteArray readFile(const QString &path);
// Writes (replaces) a whole file; false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
// The permission bits of a file or folder (mode & 07777, through links);
// when it cannot be read, a value no mode has, so that a comparison fails.
unsigned fileMode(const QString &path);

// One run of ondrel-probe: exit code (-1 when it crashed or did not finish),
// standard output and standard error.
struct ProbeRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs ondrel-probe with `args`, feeding `input` on stdin. Extra environment
// variables are added to the test's own environment.
ProbeRun runProbe(const QStringList &args, const QByteArray &input = QByteArray(),
                  const QProcessEnvironment &extraEnvironment = QProcessEnvironment());
// Runs ondrel-probe as runProbe does and checks its exit code, its standard
// output, and that it writes to standard error exactly when it fails.
void checkProbe(const QStringList &args, const QByteArray &input, int exitCode,
                const QByteArray &output);

// What a child process handed back: whether it ended by itself, its exit
// code, and the bytes its body returned.
struct ChildRun {
    bool exited = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs `body` in a forked copy of this process whose files may not grow past
// `fileSizeLimit` bytes (RLIMIT_FSIZE), with SIGXFSZ ignored so that a write
// past the limit fails with EFBIG instead of killing the child. Needs no root.
// The test process may run no thread besides QtTest's idle watchdog
// (checked: the child would inherit locks held by other threads); the
// child's log messages are dropped.
ChildRun runWithFileSizeLimit(qint64 fileSizeLimit, const std::function<QByteArray()> &body);
// Built with ThreadSanitizer (make tsan), a test skips what needs a forked
// child (runWithFileSizeLimit, runAs, runUnprivileged): the sanitizer runs a
// thread of its own, and cannot start one in a child forked from a process
// with threads.
#if defined(__SANITIZE_THREAD__) // GCC
constexpr bool threadSanitizer = true;
#elif defined(__has_feature) // clang
constexpr bool threadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool threadSanitizer = false;
#endif
// Built with AddressSanitizer (make sanitize), freed memory waits in its
// quarantine and every block carries red zones: a process's resident size
// says nothing about what the code holds.
#if defined(__SANITIZE_ADDRESS__) // GCC
constexpr bool addressSanitizer = true;
#elif defined(__has_feature) // clang
constexpr bool addressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool addressSanitizer = false;
#endif

// A user and group for a child, with no other group: what
// `setpriv --reuid --regid --clear-groups` gives.
struct Identity {
    unsigned uid = 0;
    unsigned gid = 0;
};
// Runs `body` as runWithFileSizeLimit() does, under `identity` and, when
// `fileSizeLimit` is not negative, that file-size limit. Needs root (CI runs
// as root, where permissions stop nothing): ChildRun::exitCode is 3 and the
// output "switching users failed" otherwise.
ChildRun runAs(const Identity &identity, const std::function<QByteArray()> &body,
               qint64 fileSizeLimit = -1);
// Runs `body` in a forked copy of this process as a user whom file modes
// bind. Root ignores them: under root the child runs as "nobody" (runAs),
// and `folder` with all it holds is given to that user first (the parent,
// root, can still remove it). Under another user the child keeps it.
ChildRun runUnprivileged(const QString &folder, const std::function<QByteArray()> &body);

// Runs a tool (xdotool, setxkbmap…) in the test's environment to its end,
// its output forwarded to the test's; true when it exited with 0 within
// 30 s.
bool runTool(const QString &program, const QStringList &arguments);
// Types on the test's X display through XTest, as keyboard input: xdotool
// with `arguments` ("key", "alt+a").
bool xdotool(const QStringList &arguments);
// Sets the keyboard of the test's X display to `layouts` ("us", "us,fr"), on
// the evdev rules and a pc105 keyboard, as a user switching layouts would.
bool setKeyboardLayouts(const QString &layouts);

// Sets the calling process's file-size limit; a negative value lifts it back
// to the hard limit. For a body that changes its own limit.
bool setFileSizeLimit(qint64 bytes);

} // namespace TestSupport
