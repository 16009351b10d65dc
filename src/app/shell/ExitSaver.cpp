/*
 * Turns SIGTERM, SIGINT and SIGHUP into a save on the event loop. onSignal writes the signal
 * number as one byte into a socket pair, and the notifier on the read end wakes readSignal, which
 * drains the bytes, runs the save and exits the loop. The atexit hook reaches the same save
 * through the file-scope pointers, which the destructor clears.
 */
#include "app/shell/ExitSaver.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int caughtSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipeFds[2] = {-1, -1};
// The live instance, for the atexit hook; the hook is registered once per
// process and does nothing once the instance is gone.
std::atomic<ExitSaver *> current{nullptr};
std::function<void()> *atExitSave = nullptr;

void onSignal(int signalNumber)
{
    // errno is restored, so the interrupted code never sees write's error.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

ExitSaver::ExitSaver(std::function<void()> save, QObject *parent)
    : QObject(parent), m_save(std::move(save))
{
    std::signal(SIGXFSZ, SIG_IGN);

    // Non-blocking ends keep a full buffer from blocking the handler and let readSignal's loop
    // stop once the socket is empty. On failure no handlers are installed, and only the atexit
    // hook remains.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) == 0) {
        m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ExitSaver::readSignal);
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART resumes system calls the signal interrupts instead of failing them with
        // EINTR.
        action.sa_flags = SA_RESTART;
        for (const int s : caughtSignals)
            ::sigaction(s, &action, nullptr);
    } else {
        pipeFds[0] = pipeFds[1] = -1;
    }

    static bool hookRegistered = false;
    atExitSave = &m_save;
    current = this;
    if (!hookRegistered) {
        std::atexit(&ExitSaver::atExit);
        hookRegistered = true;
    }
}

ExitSaver::~ExitSaver()
{
    // Cleared before the handlers are reset and the pipe closed, so the hook does nothing once
    // this object is gone.
    current = nullptr;
    atExitSave = nullptr;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : caughtSignals)
        ::sigaction(s, &action, nullptr);
    delete m_notifier;
    for (int &fd : pipeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void ExitSaver::readSignal()
{
    unsigned char byte = 0;
    int last = 0;
    // Reads until the socket is empty, so several pending signals give one save; the last number
    // is the one reported.
    while (::read(pipeFds[0], &byte, 1) == 1)
        last = byte;
    // Nothing read leaves the loop running without a save.
    if (last == 0) return;
    if (m_save) m_save();
    Q_EMIT signalReceived(last);
    QCoreApplication::exit(0);
}

void ExitSaver::atExit()
{
    if (current.load() && atExitSave && *atExitSave) (*atExitSave)();
}
