#pragma once

#include <QByteArray>
#include <QProcess>

#include <optional>

// A program that a test starts and that never outlives it. The child asks
// the kernel for SIGKILL when the test process dies (PR_SET_PDEATHSIG), so a
// test that crashes, aborts or is killed by a time-out leaves nothing behind;
// and it leads a process group of its own, so that stopping it also ends
// what it started in turn. Destruction stops it. The kernel watches the
// thread that started the child, not the process: start it from the main
// thread (or one that outlives it).
class TestProcess : public QProcess {
public:
    explicit TestProcess(QObject *parent = nullptr);
    ~TestProcess() override;
    TestProcess(const TestProcess &) = delete;
    TestProcess &operator=(const TestProcess &) = delete;

    // Kills the program and its process group, and waits for its end.
    void stop();

    // The first line the program writes on its standard output, without its
    // newline; nothing when the program ends or `timeoutMs` passes first.
    std::optional<QByteArray> waitForLine(int timeoutMs);
};
