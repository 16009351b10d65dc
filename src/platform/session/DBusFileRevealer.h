#pragma once

#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

// Reveals through the freedesktop file-manager interface
// (org.freedesktop.FileManager1.ShowItems) on the session bus, which opens
// the folder that holds the item with the item selected. When no file
// manager answers there, the folder is opened with the desktop's default
// handler instead.
class DBusFileRevealer final : public QObject, public FileRevealer {
    Q_OBJECT
public:
    // Over the session bus, reached at the first reveal: connecting blocks
    // (and without a bus address, libdbus tries to start one).
    explicit DBusFileRevealer(QObject *parent = nullptr);
    // Over `bus` instead of the session bus.
    explicit DBusFileRevealer(const QDBusConnection &bus, QObject *parent = nullptr);

    void reveal(const QString &path, std::function<void()> failed) override;

private:
    std::optional<QDBusConnection> m_bus;
};
