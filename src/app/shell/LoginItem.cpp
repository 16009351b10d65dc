/*
 * Mirrors the session's autostart entry. Each change and refresh reads the status back from the
 * service, and setStatus and setError emit the signals that redraw the window given to showIn.
 */
#include "app/shell/LoginItem.h"

#include "app/settings/SettingsWindow.h"

LoginItem::LoginItem(AutostartService &service, QObject *parent)
    : QObject(parent), m_service(service), m_status(service.status())
{}

void LoginItem::setEnabled(bool enabled)
{
    setError(std::nullopt);
    QString cause;
    if (!m_service.setRegistered(enabled, &cause))
        setError(QStringLiteral("Modification impossible : ") + cause);
    refresh();
}

void LoginItem::refresh()
{
    setStatus(m_service.status());
}

void LoginItem::setStatus(Status status)
{
    m_status = status;
    Q_EMIT statusChanged(status);
}

void LoginItem::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT errorChanged(m_error);
}

void LoginItem::showIn(SettingsWindow &window)
{
    connect(&window, &SettingsWindow::openAtLoginToggled, this, &LoginItem::setEnabled);
    connect(&window, &SettingsWindow::loginItemRefreshRequested, this, &LoginItem::refresh);
    // One lambda serves both signals, so the window always gets the status and the error together;
    // the first call fills it before any change.
    const auto show = [this, target = &window] { target->setLoginItemState(isEnabled(), m_error); };
    connect(this, &LoginItem::statusChanged, &window, show);
    connect(this, &LoginItem::errorChanged, &window, show);
    show();
}
