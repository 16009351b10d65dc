#include "platform/session/DBusFileRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

QtMessageHandler previousHandler = nullptr;

// Qt's "Unable to detect a launcher for …" (or, on a platform without
// desktop services, "does not support … openDocument()") goes to the user as
// a message of the window instead; every other message goes on.
void dropLauncherWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg &&
        (text.startsWith(QLatin1StringView("Unable to detect a launcher")) ||
         text.contains(QLatin1StringView("does not support QPlatformServices::openDocument()"))))
        return;
    if (previousHandler) previousHandler(type, context, text);
}

// A folder opens as itself; anything else through the folder that holds it,
// since opening a file would launch its application instead. False when no
// program could be started for it.
bool openFolder(const QFileInfo &item)
{
    const QString folder = item.isDir() ? item.absoluteFilePath() : item.absolutePath();
    previousHandler = qInstallMessageHandler(dropLauncherWarning);
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    return opened;
}

} // namespace

DBusFileRevealer::DBusFileRevealer(QObject *parent) : QObject(parent) {}

DBusFileRevealer::DBusFileRevealer(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{}

void DBusFileRevealer::reveal(const QString &path, std::function<void()> failed)
{
    const QFileInfo item(path);
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    if (!m_bus->isConnected()) {
        // Later, as a file manager's answer would come.
        if (!openFolder(item) && failed) QTimer::singleShot(0, this, std::move(failed));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QString();
    // Asynchronous: starting a file manager on demand can take seconds.
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [item, failed = std::move(failed)](QDBusPendingCallWatcher *finished) {
                if (finished->isError() && !openFolder(item) && failed) failed();
                finished->deleteLater();
            });
}
