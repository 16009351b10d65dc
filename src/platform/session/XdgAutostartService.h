#pragma once

#include "platform/AutostartService.h"

#include <QStringList>

// The application's XDG autostart entry: "<id>.desktop" in the autostart
// folder of the user's config folder, which desktop sessions read at login.
// The entry counts as enabled when the file exists and neither hides itself
// (Hidden=true) nor is switched off by GNOME's key
// (X-GNOME-Autostart-enabled=false), as the session settings of GNOME and
// Xfce write when the user unticks it there. Registering replaces the file
// atomically; unregistering removes it.
class XdgAutostartService final : public AutostartService {
public:
    // `desktopId` without ".desktop"; `command` is the program and its
    // arguments as Exec runs them. `configHome` defaults to the user's
    // config folder ($XDG_CONFIG_HOME).
    XdgAutostartService(QString desktopId, QStringList command, QString configHome = QString());

    const QString &filePath() const { return m_filePath; }

    Status status() const override;
    bool setRegistered(bool on, QString *error) override;

    // The whole file written when registering.
    QByteArray entryText() const;

    // One argument as an Exec key holds it: quoted when it contains a
    // reserved character, `"` `` ` `` `$` `\` escaped inside the quotes,
    // `%` doubled, then escaped as any string value (so a backslash ends up
    // as four).
    static QString execArgument(const QString &argument);
    // Whether a desktop file's text describes an active entry.
    static bool isActiveEntry(const QByteArray &text);

private:
    QString m_desktopId;
    QStringList m_command;
    QString m_filePath;
};
