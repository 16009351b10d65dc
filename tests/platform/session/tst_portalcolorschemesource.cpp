#include "platform/session/PortalColorSchemeSource.h"
#include "support/FakeSettingsPortal.h"
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Scheme = ColorSchemeSource::Scheme;
Q_DECLARE_METATYPE(Scheme)

class TestPortalColorSchemeSource : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        if (!m_bus.start(&error)) QSKIP(qPrintable(error));
    }

    // Read at start, then followed through SettingChanged; other settings
    // are ignored. First of all: nothing in the process has named the type
    // QDBusVariant yet, as when the program starts.
    void readAndFollow()
    {
        QDBusConnection portalBus = m_bus.connect(QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        auto portal = std::make_unique<FakeSettingsPortal>();
        portal->colorScheme = uint(1);
        QVERIFY(portal->serve(portalBus));

        PortalColorSchemeSource source(m_bus.connect(QStringLiteral("client")));
        QSignalSpy changed(&source, &ColorSchemeSource::schemeChanged);
        QCOMPARE(source.scheme(), Scheme::noPreference); // the read does not block
        QTRY_COMPARE(source.scheme(), Scheme::dark);
        QCOMPARE(portal->reads, 1);

        // The portal's own names, not the source's: a misspelt name there fails.
        const QString ns = QLatin1StringView(FakeSettingsPortal::appearance);
        const QString key = QLatin1StringView(FakeSettingsPortal::colorSchemeKey);
        QVERIFY(portal->announce(ns, key, 2));
        QTRY_COMPARE(source.scheme(), Scheme::light);
        QVERIFY(portal->announce(QStringLiteral("org.gnome.desktop.interface"), key, 1));
        QVERIFY(portal->announce(ns, QStringLiteral("accent-color"), 1));
        QVERIFY(portal->announce(ns, key, 0));
        QTRY_COMPARE(source.scheme(), Scheme::noPreference);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(1).at(0).value<Scheme>(), Scheme::light);

        // Another program cannot speak for the portal.
        FakeSettingsPortal impostor;
        QVERIFY(impostor.serve(m_bus.connect(QStringLiteral("impostor"))) == false);
        QVERIFY(impostor.announce(ns, key, 1));
        QVERIFY(portal->announce(ns, key, 2));
        QTRY_COMPARE(source.scheme(), Scheme::light);
        QCOMPARE(changed.count(), 4);
    }

    // Reaching the bus and subscribing wait for the bus daemon: a daemon
    // that does not answer holds neither the making of the source nor the
    // program meanwhile; once it answers, the portal is read and followed.
    void busThatDoesNotAnswer()
    {
        QDBusConnection portalBus = m_bus.connect(QStringLiteral("portal"));
        FakeSettingsPortal portal;
        portal.colorScheme = uint(1);
        QVERIFY(portal.serve(portalBus));
        QDBusConnection client = m_bus.connect(QStringLiteral("client"));
        QVERIFY(client.isConnected());

        m_bus.pause();
        QElapsedTimer clock;
        clock.start();
        auto source = std::make_unique<PortalColorSchemeSource>(client);
        QCoreApplication::processEvents();
        const qint64 waited = clock.elapsed();
        m_bus.resume();
        QVERIFY2(waited < 2000, qPrintable(QStringLiteral("waited %1 ms").arg(waited)));
        QCOMPARE(source->scheme(), Scheme::noPreference);
        QTRY_COMPARE(source->scheme(), Scheme::dark);
        QVERIFY(portal.announce(QLatin1StringView(FakeSettingsPortal::appearance),
                                QLatin1StringView(FakeSettingsPortal::colorSchemeKey), 2));
        QTRY_COMPARE(source->scheme(), Scheme::light);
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

    // Without a portal, or without a bus, there is no preference.
    void noPortal()
    {
        QDBusConnection client = m_bus.connect(QStringLiteral("client"));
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
