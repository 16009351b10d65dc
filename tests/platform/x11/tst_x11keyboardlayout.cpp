// The live X11 layout against a private Xvfb server whose keymap the test
// changes with setxkbmap, as a user switching layouts would.
#include "platform/x11/X11KeyboardLayout.h"
#include "support/DesktopSession.h"
#include "support/OtherX11Client.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::setKeyboardLayouts;

class TestX11KeyboardLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void followsSetxkbmap()
    {
        const X11KeyboardLayout layout;
        QVERIFY(setKeyboardLayouts(u"us"_s));
        QTRY_COMPARE(layout.keyCode(u"a"_s), std::optional(0u));
        QCOMPARE(layout.character(12), std::optional(u"q"_s));
        // The new keymap is fetched once the server announces it.
        QVERIFY(setKeyboardLayouts(u"fr"_s));
        QTRY_COMPARE(layout.keyCode(u"a"_s), std::optional(12u));
        QCOMPARE(layout.character(0), std::optional(u"q"_s));
        QCOMPARE(layout.character(33), std::optional(u"^"_s));
    }

    void readsTheGroupAtEachCall()
    {
        const X11KeyboardLayout layout;
        QVERIFY(setKeyboardLayouts(u"us,fr"_s));
        QTRY_COMPARE(layout.keyCode(u"a"_s), std::optional(0u));
        // Switching groups changes no keymap: the very next call sees it.
        OtherX11Client switcher;
        QVERIFY(switcher.lockGroup(1));
        QCOMPARE(layout.keyCode(u"a"_s), std::optional(12u));
        QCOMPARE(layout.character(12), std::optional(u"a"_s));
        QVERIFY(switcher.lockGroup(0));
        QCOMPARE(layout.keyCode(u"a"_s), std::optional(0u));
    }
};

int main(int argc, char **argv)
{
    return DesktopSession::exec<QGuiApplication, TestX11KeyboardLayout>(
        argc, argv, DesktopSession::WindowManager::none);
}

#include "tst_x11keyboardlayout.moc"
