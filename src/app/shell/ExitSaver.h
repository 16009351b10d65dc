#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Saves before every way the process ends that can be caught:
// - SIGTERM, SIGINT and SIGHUP (a logout, `kill`, a closed terminal) reach
//   the event loop through a self-pipe, run the save and end the loop with
//   QCoreApplication::exit(0) — never quit(), whose close events a window may
//   refuse;
// - the loss of the display, after which Qt calls exit(1) without
//   aboutToQuit: a std::atexit hook runs the save.
// It also ignores SIGXFSZ, so that a write past the file-size limit fails
// with an error its writer reports instead of killing the process.
// One instance per process; main thread only.
class ExitSaver final : public QObject {
    Q_OBJECT
public:
    explicit ExitSaver(std::function<void()> save, QObject *parent = nullptr);
    // Restores the default signal actions and disarms the atexit hook.
    ~ExitSaver() override;

Q_SIGNALS:
    // A caught signal, after the save and before the loop ends.
    void signalReceived(int signalNumber);

private:
    void readSignal();
    static void atExit();

    std::function<void()> m_save;
    QSocketNotifier *m_notifier = nullptr;
};
