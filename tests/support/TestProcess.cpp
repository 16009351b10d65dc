#include "support/TestProcess.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

TestProcess::TestProcess(QObject *parent) : QProcess(parent)
{
    // Runs in the child between fork and exec: async-signal-safe calls only.
    setChildProcessModifier([test = ::getpid()] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have died before the request took effect.
        if (::getppid() != test) ::_exit(127);
    });
}

TestProcess::~TestProcess()
{
    stop();
}

void TestProcess::stop()
{
    if (state() == QProcess::NotRunning) return;
    // Not reaped yet, so the group id is still the child's own.
    if (const qint64 pid = processId(); pid > 0) ::kill(-pid_t(pid), SIGKILL);
    kill();
    waitForFinished(5000);
}

std::optional<QByteArray> TestProcess::waitForLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!canReadLine()) {
        if (state() == QProcess::NotRunning || deadline.hasExpired()) return std::nullopt;
        waitForReadyRead(int(deadline.remainingTime()));
    }
    QByteArray line = readLine();
    line.chop(1);
    return line;
}
