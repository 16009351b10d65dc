#include "platform/session/PortalColorSchemeSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

PortalColorSchemeSource::PortalColorSchemeSource(QObject *parent)
    : PortalColorSchemeSource([] { return QDBusConnection::sessionBus(); }, parent)
{}

PortalColorSchemeSource::PortalColorSchemeSource(const QDBusConnection &bus, QObject *parent)
    : PortalColorSchemeSource([bus] { return bus; }, parent)
{}

PortalColorSchemeSource::PortalColorSchemeSource(std::function<QDBusConnection()> bus,
                                                 QObject *parent)
    : ColorSchemeSource(parent)
{
    // Qt D-Bus looks the slot's argument types up by name, and refuses the
    // match (silently) while no code has named QDBusVariant yet, as at
    // start-up.
    qRegisterMetaType<QDBusVariant>();
    // A first connection to the session bus waits for the daemon's answers,
    // and so does a subscription to a named service (Qt asks for its owner).
    m_subscription = std::async(std::launch::async, [this, bus = std::move(bus)] {
        const QDBusConnection connection = bus();
        if (!connection.isConnected()) return;
        if (!QDBusConnection(connection)
                 .connect(QLatin1StringView(service), QLatin1StringView(path),
                          QLatin1StringView(interface), QStringLiteral("SettingChanged"), this,
                          SLOT(settingChanged(QString, QString, QDBusVariant))))
            qWarning("Le changement de thème clair ou sombre du bureau ne sera pas suivi.");
        // Read after subscribing, so that no change falls between the two.
        QMetaObject::invokeMethod(
            this, [this, connection] { read(connection); }, Qt::QueuedConnection);
    });
}

PortalColorSchemeSource::~PortalColorSchemeSource()
{
    // A read it asked for that has not run yet goes with the source.
    m_subscription.wait();
}

void PortalColorSchemeSource::read(const QDBusConnection &bus)
{
    // Asynchronous, so that a missing or slow portal never delays anything.
    QDBusMessage read =
        QDBusMessage::createMethodCall(QLatin1StringView(service), QLatin1StringView(path),
                                       QLatin1StringView(interface), QStringLiteral("Read"));
    read << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(colorSchemeKey);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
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
