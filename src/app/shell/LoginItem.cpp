#include "app/shell/LoginItem.h"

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
