/*
 * Plays the settings portal on a given bus. serve() exports this object's slots at the portal
 * path, takes the portal's name and remembers the bus. Read answers the colour scheme and counts
 * calls, while changeColorScheme and announce emit SettingChanged on the remembered bus. The
 * destructor gives the name and path back only when serve() ran.
 */
#include "support/FakeSettingsPortal.h"

#include <QDBusMessage>

FakeSettingsPortal::~FakeSettingsPortal()
{
    if (!m_bus) return;
    m_bus->unregisterService(QLatin1StringView(service));
    m_bus->unregisterObject(QLatin1StringView(path));
}

bool FakeSettingsPortal::serve(QDBusConnection bus)
{
    m_bus = bus;
    // The name is taken only once the object is exported; m_bus is set even on failure, so the
    // destructor still unregisters.
    return bus.registerObject(QLatin1StringView(path), this, QDBusConnection::ExportAllSlots) &&
           bus.registerService(QLatin1StringView(service));
}

bool FakeSettingsPortal::changeColorScheme(uint value)
{
    colorScheme = value;
    return announce(QLatin1StringView(appearance), QLatin1StringView(colorSchemeKey), value);
}

bool FakeSettingsPortal::announce(const QString &nameSpace, const QString &key, uint value)
{
    if (!m_bus) return false;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1StringView(path), QLatin1StringView(interface), QStringLiteral("SettingChanged"));
    // The value travels as a D-Bus variant.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    return m_bus->send(signal);
}

QDBusVariant FakeSettingsPortal::Read(const QString &nameSpace, const QString &key)
{
    ++reads;
    // Any other setting gets a NotFound error reply instead of the return value; the refused call
    // still counts in reads.
    if (nameSpace != QLatin1StringView(appearance) || key != QLatin1StringView(colorSchemeKey)) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("no such setting"));
        return {};
    }
    // Read wraps the value in one more variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
}
