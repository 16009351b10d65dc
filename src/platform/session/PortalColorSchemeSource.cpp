#include "platform/session/PortalColorSchemeSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

PortalColorSchemeSource::PortalColorSchemeSource(QObject *parent)
    : PortalColorSchemeSource(QDBusConnection::sessionBus(), parent)
{}

PortalColorSchemeSource::PortalColorSchemeSource(const QDBusConnection &bus, QObject *parent)
    : ColorSchemeSource(parent), m_bus(bus)
{
    if (!m_bus.isConnected()) return;
    // Qt D-Bus looks the slot's argument types up by name, and refuses the
    // match (silently) while no code has named QDBusVariant yet, as at
    // start-up.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus.connect(QLatin1StringView(service), QLatin1StringView(path),
                       QLatin1StringView(interface), QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant))))
        qWarning("Le changement de thème clair ou sombre du bureau ne sera pas suivi.");

    // Asynchronous, so that a missing or slow portal never delays start-up.
    QDBusMessage read =
        QDBusMessage::createMethodCall(QLatin1StringView(service), QLatin1StringView(path),
                                       QLatin1StringView(interface), QStringLiteral("Read"));
    read << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QVariant> reply = *call;
                // A change signalled meanwhile is newer than this answer.
                if (reply.isError() || m_changedSinceRead) return;
                setScheme(fromPortalValue(reply.value()));
            });
}

PortalColorSchemeSource::Scheme PortalColorSchemeSource::fromPortalValue(const QVariant &value)
{
    QVariant v = value;
    // Read wraps the value in a variant inside the reply's variant.
    for (int depth = 0; depth < 4 && v.canConvert<QDBusVariant>() &&
                        v.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = v.toUInt(&ok);
    if (!ok) return Scheme::noPreference;
    switch (number) {
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return Scheme::noPreference;
    }
}

void PortalColorSchemeSource::settingChanged(const QString &nameSpace, const QString &key,
                                             const QDBusVariant &value)
{
    if (nameSpace != QLatin1StringView(appearanceNamespace) ||
        key != QLatin1StringView(colorSchemeKey))
        return;
    m_changedSinceRead = true;
    setScheme(fromPortalValue(value.variant()));
}

void PortalColorSchemeSource::setScheme(Scheme scheme)
{
    if (scheme == m_scheme) return;
    m_scheme = scheme;
    Q_EMIT schemeChanged(scheme);
}
