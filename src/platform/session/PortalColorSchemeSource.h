#pragma once

#include "platform/ColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusVariant>

// The colour scheme from the freedesktop settings portal on the session bus:
// "color-scheme" of the "org.freedesktop.appearance" namespace (1 dark,
// 2 light, 0 none), read once without blocking and followed through the
// portal's SettingChanged signal. No bus or no portal: no preference.
class PortalColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT

public:
    static constexpr char service[] = "org.freedesktop.portal.Desktop";
    static constexpr char path[] = "/org/freedesktop/portal/desktop";
    static constexpr char interface[] = "org.freedesktop.portal.Settings";
    static constexpr char appearanceNamespace[] = "org.freedesktop.appearance";
    static constexpr char colorSchemeKey[] = "color-scheme";

    explicit PortalColorSchemeSource(QObject *parent = nullptr);
    // Over a given bus (tests use a private one).
    explicit PortalColorSchemeSource(const QDBusConnection &bus, QObject *parent = nullptr);

    Scheme scheme() const override { return m_scheme; }

    // The portal's value, however deeply wrapped in variants.
    static Scheme fromPortalValue(const QVariant &value);

private Q_SLOTS:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void setScheme(Scheme scheme);

    QDBusConnection m_bus;
    Scheme m_scheme = Scheme::noPreference;
    bool m_changedSinceRead = false;
};
