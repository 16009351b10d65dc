#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

#include <optional>

// The freedesktop settings portal on a test's bus, answering the appearance
// namespace's "color-scheme" only (1 dark, 2 light, 0 no preference) and
// announcing its changes as the portal does, with SettingChanged.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    static constexpr char service[] = "org.freedesktop.portal.Desktop";
    static constexpr char path[] = "/org/freedesktop/portal/desktop";
    static constexpr char interface[] = "org.freedesktop.portal.Settings";
    static constexpr char appearance[] = "org.freedesktop.appearance";
    static constexpr char colorSchemeKey[] = "color-scheme";

    // What Read answers for the colour scheme.
    QVariant colorScheme = uint(0);
    int reads = 0;

    ~FakeSettingsPortal() override;

    // Takes the portal's name and path on `bus`.
    bool serve(QDBusConnection bus);
    // Sets the scheme and announces it.
    bool changeColorScheme(uint value);
    // Announces a change of any setting, as the portal would.
    bool announce(const QString &nameSpace, const QString &key, uint value);

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key);

private:
    std::optional<QDBusConnection> m_bus;
};
