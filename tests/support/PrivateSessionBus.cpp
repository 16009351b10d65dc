/*
 * Runs a dbus-daemon through a TestProcess, keeps the address it prints, and opens named
 * connections to that address. The destructor disconnects each name it handed out, and
 * pause()/resume() stop and continue the daemon's own process with signals.
 */
#include "support/PrivateSessionBus.h"

#include <QStandardPaths>

#include <csignal>

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
}

bool PrivateSessionBus::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return fail(QStringLiteral("dbus-daemon is not installed"));
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    // --print-address makes the daemon print its address once it listens; no non-blank line within
    // 10 s counts as a failure.
    const std::optional<QByteArray> line = m_daemon.waitForLine(10000);
    if (!line || line->trimmed().isEmpty())
        return fail(QStringLiteral("dbus-daemon gave no address"));
    m_address = QString::fromUtf8(line->trimmed());
    return true;
}

QDBusConnection PrivateSessionBus::connect(const QString &role)
{
    // A running count keeps names unique: the first connect("app") gives "app-1", and the next
    // call, whatever its role, ends in "-2".
    const QString name = QStringLiteral("%1-%2").arg(role).arg(m_connections.size() + 1);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

void PrivateSessionBus::pause()
{
    ::kill(pid_t(m_daemon.processId()), SIGSTOP);
}

void PrivateSessionBus::resume()
{
    ::kill(pid_t(m_daemon.processId()), SIGCONT);
}
