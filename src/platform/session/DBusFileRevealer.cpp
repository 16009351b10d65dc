#include "platform/session/DBusFileRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

// A folder opens as itself; anything else through the folder that holds it,
// since opening a file would launch its application instead.
void openFolder(const QFileInfo &item)
{
    const QString folder = item.isDir() ? item.absoluteFilePath() : item.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace

DBusFileRevealer::DBusFileRevealer(QObject *parent) : QObject(parent) {}

DBusFileRevealer::DBusFileRevealer(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{}

void DBusFileRevealer::reveal(const QString &path)
{
    const QFileInfo item(path);
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    if (!m_bus->isConnected()) {
        openFolder(item);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    // Asynchronous: starting a file manager on demand can take seconds.
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [item](QDBusPendingCallWatcher *finished) {
                if (finished->isError()) openFolder(item);
                finished->deleteLater();
            });
}
