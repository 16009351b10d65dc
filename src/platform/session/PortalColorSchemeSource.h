#pragma once

#include "platform/ColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <functional>
#include <future>

// The colour scheme from the freedesktop settings portal on the session bus:
// "color-scheme" of the "org.freedesktop.appearance" namespace (1 dark,
// 2 light, 0 none), read once and followed through the portal's
// SettingChanged signal. No bus or no portal: no preference. Reaching the
// bus and subscribing wait for the bus daemon's answers: they are done on a
// thread of their own, so that neither start-up nor the interface ever waits
// for them; the portal is read once subscribed.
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
    // Waits for the subscription's thread, which refers to the source.
    ~PortalColorSchemeSource() override;

    Scheme scheme() const override { return m_scheme; }

    // The portal's value, however deeply wrapped in variants.
    static Scheme fromPortalValue(const QVariant &value);

private Q_SLOTS:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    // `bus` gives the connection, on the subscription's thread.
    PortalColorSchemeSource(std::function<QDBusConnection()> bus, QObject *parent);
    void read(const QDBusConnection &bus);
    void setScheme(Scheme scheme);

    Scheme m_scheme = Scheme::noPreference;
    bool m_changedSinceRead = false;
    std::future<void> m_subscription;
};
