#pragma once

#include "platform/AutostartService.h"

#include <QObject>
#include <QString>

#include <optional>

class SettingsWindow;

// Whether the application opens at login, as the session reports it, and the
// French message of the last failed change. The settings window shows both.
class LoginItem final : public QObject {
    Q_OBJECT
    Q_PROPERTY(AutostartService::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY statusChanged)

public:
    using Status = AutostartService::Status;

    // Reads the service's status; `service` (not owned) outlives this object.
    explicit LoginItem(AutostartService &service, QObject *parent = nullptr);

    Status status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    // On for an entry that is enabled or waits for the user's approval.
    bool isEnabled() const
    {
        return m_status == Status::enabled || m_status == Status::requiresApproval;
    }

    // Clears the error, asks the service for the change, keeps its French
    // cause on failure, then reads the status again in every case: the state
    // shown is the session's, not the requested one.
    void setEnabled(bool enabled);
    // Reads the status again (the settings window does so each time it is
    // shown, since the user may change the entry in the session's settings).
    void refresh();
    // Shows the state in `window` from now on, and takes its toggle and its
    // refresh requests.
    void showIn(SettingsWindow &window);

Q_SIGNALS:
    void statusChanged(AutostartService::Status status);
    void errorChanged(const std::optional<QString> &error);

private:
    void setStatus(Status status);
    void setError(std::optional<QString> error);

    AutostartService &m_service;
    Status m_status;
    std::optional<QString> m_error;
};
