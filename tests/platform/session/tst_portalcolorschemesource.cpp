#include "platform/session/PortalColorSchemeSource.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using Scheme = ColorSchemeSource::Scheme;
Q_DECLARE_METATYPE(Scheme)

namespace {

// The settings portal's Read, answering the appearance key only.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QVariant value;
    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        ++reads;
        if (nameSpace != QLatin1StringView(PortalColorSchemeSource::appearanceNamespace) ||
            key != QLatin1StringView(PortalColorSchemeSource::colorSchemeKey)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such setting"));
            return {};
        }
        // Read wraps the value in one more variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }
};

} // namespace

class TestPortalColorSchemeSource : public QObject {
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;
    int m_connections = 0;

    QDBusConnection connect(const char *role)
    {
        return QDBusConnection::connectToBus(
            m_address, QStringLiteral("%1-%2").arg(QLatin1StringView(role)).arg(++m_connections));
    }

    static void sendChange(QDBusConnection &bus, const QString &nameSpace, const QString &key,
                           uint value)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(QLatin1StringView(PortalColorSchemeSource::path),
                                       QLatin1StringView(PortalColorSchemeSource::interface),
                                       QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(bus.send(signal));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed");
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY(m_daemon.canReadLine());
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    void portalValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Scheme>("scheme");
        const auto wrapped = [](QVariant v) { return QVariant::fromValue(QDBusVariant(v)); };
        // clang-format off
        QTest::newRow("1")              << QVariant(uint(1))            << Scheme::dark;
        QTest::newRow("2")              << QVariant(uint(2))            << Scheme::light;
        QTest::newRow("0")              << QVariant(uint(0))            << Scheme::noPreference;
        QTest::newRow("unknown 3")      << QVariant(uint(3))            << Scheme::noPreference;
        QTest::newRow("wrapped once")   << wrapped(uint(1))             << Scheme::dark;
        QTest::newRow("wrapped twice")  << wrapped(wrapped(uint(2)))    << Scheme::light;
        QTest::newRow("a string")       << QVariant(QStringLiteral("dark")) << Scheme::noPreference;
        QTest::newRow("nothing")        << QVariant()                   << Scheme::noPreference;
        // clang-format on
    }
    void portalValue()
    {
        QFETCH(QVariant, value);
        QFETCH(Scheme, scheme);
        QCOMPARE(PortalColorSchemeSource::fromPortalValue(value), scheme);
    }

    // Read at start, then followed through SettingChanged; other settings
    // are ignored.
    void readAndFollow()
    {
        QDBusConnection portalBus = connect("portal");
        QVERIFY(portalBus.isConnected());
        FakePortal portal;
        portal.value = uint(1);
        QVERIFY(portalBus.registerObject(QLatin1StringView(PortalColorSchemeSource::path), &portal,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(QLatin1StringView(PortalColorSchemeSource::service)));

        PortalColorSchemeSource source(connect("client"));
        QSignalSpy changed(&source, &ColorSchemeSource::schemeChanged);
        QCOMPARE(source.scheme(), Scheme::noPreference); // the read does not block
        QTRY_COMPARE(source.scheme(), Scheme::dark);
        QCOMPARE(portal.reads, 1);

        const QString ns = QLatin1StringView(PortalColorSchemeSource::appearanceNamespace);
        const QString key = QLatin1StringView(PortalColorSchemeSource::colorSchemeKey);
        sendChange(portalBus, ns, key, 2);
        QTRY_COMPARE(source.scheme(), Scheme::light);
        sendChange(portalBus, QStringLiteral("org.gnome.desktop.interface"), key, 1);
        sendChange(portalBus, ns, QStringLiteral("accent-color"), 1);
        sendChange(portalBus, ns, key, 0);
        QTRY_COMPARE(source.scheme(), Scheme::noPreference);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(1).at(0).value<Scheme>(), Scheme::light);

        portalBus.unregisterService(QLatin1StringView(PortalColorSchemeSource::service));
        portalBus.unregisterObject(QLatin1StringView(PortalColorSchemeSource::path));
    }

    // Without a portal, or without a bus, there is no preference.
    void noPortal()
    {
        QDBusConnection client = connect("client");
        PortalColorSchemeSource source(client);
        // A round trip on the same connection lets the failed read arrive.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        QCOMPARE(client.call(ping).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
        QCOMPARE(source.scheme(), Scheme::noPreference);

        PortalColorSchemeSource disconnected(QDBusConnection(QStringLiteral("no-such-bus")));
        QCOMPARE(disconnected.scheme(), Scheme::noPreference);
    }
};

QTEST_MAIN(TestPortalColorSchemeSource)
#include "tst_portalcolorschemesource.moc"
