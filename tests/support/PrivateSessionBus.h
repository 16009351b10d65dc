#pragma once

#include "support/TestProcess.h"

#include <QDBusConnection>
#include <QString>

// A D-Bus session bus of the test's own: a dbus-daemon that ends with the
// test (see TestProcess). Each connect() is a new connection to it, as
// another program would have.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Starts the daemon; false with a reason on failure (no dbus-daemon).
    bool start(QString *error = nullptr);
    const QString &address() const { return m_address; }
    // A new connection; `role` names it in the test's output.
    QDBusConnection connect(const QString &role);
    // Stops the daemon, and lets it go on: a bus that does not answer for
    // a while.
    void pause();
    void resume();

private:
    TestProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
