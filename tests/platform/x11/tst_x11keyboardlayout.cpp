// The live X11 layout against a private Xvfb server whose keymap the test
// changes with setxkbmap, as a user switching layouts would.
#include "platform/x11/X11KeyboardLayout.h"
#include "support/XvfbServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <xcb/xcb.h>
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

using namespace Qt::StringLiterals;

namespace {

QString display;

void setLayouts(const QString &layouts)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(u"setxkbmap"_s, {u"-display"_s, display, u"-rules"_s, u"evdev"_s, u"-model"_s,
                             u"pc105"_s, u"-layout"_s, layouts});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

// Locks a group the way a layout switch key does, over the application's own
// connection.
void lockGroup(quint8 group)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11 && x11->connection());
    xcb_connection_t *c = x11->connection();
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_xkb_latch_lock_state_checked(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0));
    QVERIFY(!error);
}

} // namespace

class TestX11KeyboardLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void followsSetxkbmap()
    {
        const X11KeyboardLayout layout;
        setLayouts(u"us"_s);
        QTRY_COMPARE(layout.keyCode(u"a"_s), std::optional(0u));
        QCOMPARE(layout.character(12), std::optional(u"q"_s));
        // The new keymap is fetched once the server announces it.
        setLayouts(u"fr"_s);
        QTRY_COMPARE(layout.keyCode(u"a"_s), std::optional(12u));
        QCOMPARE(layout.character(0), std::optional(u"q"_s));
        QCOMPARE(layout.character(33), std::optional(u"^"_s));
    }

    void readsTheGroupAtEachCall()
    {
        const X11KeyboardLayout layout;
        setLayouts(u"us,fr"_s);
        QTRY_COMPARE(layout.keyCode(u"a"_s), std::optional(0u));
        // Switching groups changes no keymap: the very next call sees it.
        lockGroup(1);
        QCOMPARE(layout.keyCode(u"a"_s), std::optional(12u));
        QCOMPARE(layout.character(12), std::optional(u"a"_s));
        lockGroup(0);
        QCOMPARE(layout.keyCode(u"a"_s), std::optional(0u));
    }
};

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(&error)) {
        qCritical("%s", qPrintable(error));
        return 1;
    }
    display = server.display();
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestX11KeyboardLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11keyboardlayout.moc"
