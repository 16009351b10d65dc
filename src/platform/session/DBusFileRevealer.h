#pragma once

#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QObject>

// Reveals through the freedesktop file-manager interface
// (org.freedesktop.FileManager1.ShowItems) on the session bus, which opens
// the folder that holds the item with the item selected. When no file
// manager answers there, the folder is opened with the desktop's default
// handler instead.
class DBusFileRevealer final : public QObject, public FileRevealer {
    Q_OBJECT
public:
    explicit DBusFileRevealer(QObject *parent = nullptr);
    // Over `bus` instead of the session bus.
    explicit DBusFileRevealer(const QDBusConnection &bus, QObject *parent = nullptr);

    void reveal(const QString &path) override;

private:
    QDBusConnection m_bus;
};
