// Hot keys against a private Xvfb server. Keys are typed with xdotool (XTest),
// which the server treats as keyboard input, autorepeat included; a second
// X connection plays the other program that holds a combination.
#include "platform/x11/X11HotKeyService.h"
#include "support/DesktopSession.h"
#include "support/OtherX11Client.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

using namespace Qt::StringLiterals;
using M = KeyShortcut::Modifiers;
using TestSupport::setKeyboardLayouts;
using TestSupport::xdotool;

namespace {

// X key codes of the us layout's keys (evdev + 8).
constexpr quint8 xKeyA = 38;
// Virtual key 11 in the tests below is registered against this X key code and typed as alt+b.
constexpr quint8 xKeyB = 56;
// Xvfb's default keymap sets Mod2 with Num Lock.
constexpr quint16 numLockMask = XCB_MOD_MASK_2;

// Counts the server's presses of one key, repeats included. Installed after
// the service, it sees each event before the service takes it.
class PressCounter final : public QAbstractNativeEventFilter {
public:
    // Installing in the constructor and removing in the destructor ties counting to the object's
    // scope, so a counter on the stack counts during one test only.
    explicit PressCounter(quint8 keycode) : m_keycode(keycode)
    {
        qGuiApp->installNativeEventFilter(this);
    }
    ~PressCounter() override { qGuiApp->removeNativeEventFilter(this); }

    // Returning false lets every press still reach the service. The type string is compared before
    // the event's fields are read.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" && event->response_type == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t *>(event)->detail == m_keycode)
            ++presses;
        return false;
    }

    int presses = 0;

private:
    quint8 m_keycode;
};

// Presses of the hot keys a test registered.
struct Presses {
    QList<quint32> times;
    // The lambda captures this, so the Presses must outlive the hot key registered with it. Each
    // test declares its Presses before the hot key, so it is destroyed after it.
    HotKeyService::Action action()
    {
        return [this](quint32 time) { times.append(time); };
    }
};

} // namespace

class TestX11HotKeyService : public QObject {
    Q_OBJECT

    std::unique_ptr<X11HotKeyService> m_service;
    // Alt+M: typed after a key that must not fire, its press proves that
    // everything typed before it has been handled.
    std::unique_ptr<HotKey> m_marker;
    Presses m_markerPresses;

    // Registers with id 1. On failure it logs the error's reason and returns null, which each
    // caller checks with QVERIFY.
    std::unique_ptr<HotKey> take(const KeyShortcut &shortcut, Presses &presses)
    {
        auto r = m_service->registerHotKey(shortcut, 1, presses.action());
        if (!r.hotKey) qWarning("registration failed: %s", qPrintable(r.error->reason()));
        return std::move(r.hotKey);
    }

    // Types `keys` (xdotool key names) followed by the marker, and waits for it.
    void typeThenMarker(const QStringList &keys)
    {
        // Counting from the size before typing keeps an earlier marker press from ending the wait.
        // The keys and alt+m go in one xdotool call, so they are typed in order.
        const qsizetype before = m_markerPresses.times.size();
        QVERIFY(xdotool(QStringList{u"key"_s} + keys + QStringList{u"alt+m"_s}));
        QTRY_COMPARE(m_markerPresses.times.size(), before + 1);
    }

private Q_SLOTS:
    // Setting the us layout first makes xdotool's key names land on the positions the tests
    // expect. The marker is registered once for all tests as virtual 46 with option, typed as
    // alt+m.
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(setKeyboardLayouts(u"us"_s));
        m_service = std::make_unique<X11HotKeyService>();
        m_marker = take({46, M::option}, m_markerPresses);
        QVERIFY(m_marker);
    }

    void cleanupTestCase()
    {
        m_marker.reset();
        m_service.reset();
    }

    // Rows pair a virtual code and modifier flags with what xdotool types. As the rows show,
    // command is typed as ctrl, option as alt and control as super. Keypad 1 is typed by its
    // keysym without Num Lock, KP_End.
    void firesOnItsCombination_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Alt+A") << 0u << M::option << u"alt+a"_s;
        QTest::newRow("Ctrl+Shift+F5") << 96u << (M::command | M::shift) << u"ctrl+shift+F5"_s;
        QTest::newRow("Super+K") << 40u << M::control << u"super+k"_s;
        QTest::newRow("Ctrl+Alt+Return") << 36u << (M::command | M::option) << u"ctrl+alt+Return"_s;
        QTest::newRow("Alt+keypad 1") << 83u << M::option << u"alt+KP_End"_s;
    }
    void firesOnItsCombination()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, typed);
        Presses presses;
        auto hotKey = take({keyCode, modifiers}, presses);
        QVERIFY(hotKey);
        // The timer only feeds the logged latency. The checks are one press and a nonzero event
        // time.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(xdotool({u"key"_s, typed}));
        QTRY_COMPARE(presses.times.size(), 1);
        qInfo("%s fired %lld ms after xdotool started", qPrintable(typed), clock.elapsed());
        QVERIFY(presses.times.front() != 0);
    }

    void ignoresOtherModifiers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("A alone") << u"a"_s;
        QTest::newRow("Ctrl+Alt+A") << u"ctrl+alt+a"_s;
        QTest::newRow("Shift+Alt+A") << u"shift+alt+a"_s;
        QTest::newRow("Super+Alt+A") << u"super+alt+a"_s;
        QTest::newRow("Alt+Q") << u"alt+q"_s;
    }
    // Each row types A without Alt, with an extra modifier, or types Q. The marker wait ensures
    // the typed keys were handled before the count of 0 is checked.
    void ignoresOtherModifiers()
    {
        QFETCH(QString, typed);
        Presses presses;
        auto hotKey = take({0, M::option}, presses);
        QVERIFY(hotKey);
        typeThenMarker({typed});
        QCOMPARE(presses.times.size(), 0);
    }

    void firesWithLocksOn_data()
    {
        QTest::addColumn<QStringList>("locks");
        QTest::addColumn<quint8>("lockedMask");
        QTest::newRow("no lock") << QStringList{} << quint8(0);
        QTest::newRow("Caps Lock") << QStringList{u"Caps_Lock"_s} << quint8(XCB_MOD_MASK_LOCK);
        QTest::newRow("Num Lock") << QStringList{u"Num_Lock"_s} << quint8(numLockMask);
        QTest::newRow("both") << QStringList{u"Caps_Lock"_s, u"Num_Lock"_s}
                              << quint8(XCB_MOD_MASK_LOCK | numLockMask);
    }
    // Locks are toggled before typing, and a second X connection confirms the server's locked
    // modifiers. Toggling again after the press returns the server to no locks, which the later
    // tests rely on.
    void firesWithLocksOn()
    {
        QFETCH(QStringList, locks);
        QFETCH(quint8, lockedMask);
        Presses presses;
        auto hotKey = take({0, M::option}, presses);
        QVERIFY(hotKey);
        if (!locks.isEmpty()) QVERIFY(xdotool(QStringList{u"key"_s} + locks));
        OtherX11Client observer;
        QCOMPARE(observer.lockedModifiers(), lockedMask);
        QVERIFY(xdotool({u"key"_s, u"alt+a"_s}));
        QTRY_COMPARE(presses.times.size(), 1);
        // Unlocked again for the next test.
        if (!locks.isEmpty()) QVERIFY(xdotool(QStringList{u"key"_s} + locks));
        QCOMPARE(observer.lockedModifiers(), quint8(0));
    }

    // The counter sees raw presses, repeats included. Waiting for at least 4 proves autorepeat
    // happened, and the 10000 ms timeout allows for the server's repeat delay. After release, the
    // service must still have fired only once.
    void dropsAutorepeat()
    {
        Presses presses;
        auto hotKey = take({0, M::option}, presses);
        QVERIFY(hotKey);
        PressCounter counter(xKeyA);
        QVERIFY(xdotool({u"keydown"_s, u"alt+a"_s}));
        // The server repeats the held key after its repeat delay.
        QTRY_VERIFY_WITH_TIMEOUT(counter.presses >= 4, 10000);
        QVERIFY(xdotool({u"keyup"_s, u"alt+a"_s}));
        typeThenMarker({});
        QCOMPARE(presses.times.size(), 1);
        // The next real press fires again.
        QVERIFY(xdotool({u"key"_s, u"alt+a"_s}));
        QTRY_COMPARE(presses.times.size(), 2);
    }

    // Another client holds Alt+B (Mod1), so registering virtual 11 with option fails with
    // badAccess and a French reason text. After the other client releases its grab, the same
    // registration succeeds.
    void failsWhenAnotherProgramHoldsIt()
    {
        OtherX11Client other;
        QCOMPARE(other.grab(xKeyB, XCB_MOD_MASK_1), 0);
        Presses presses;
        auto r = m_service->registerHotKey({11, M::option}, 1, presses.action());
        QVERIFY(!r.hotKey);
        QCOMPARE(r.error, (HotKeyError{HotKeyError::Kind::register_, HotKeyError::badAccess}));
        QCOMPARE(r.error->reason(), u"un autre programme l\u2019utilise déjà"_s);
        other.ungrab(xKeyB, XCB_MOD_MASK_1);
        QVERIFY(take({11, M::option}, presses));
    }

    void undoesPartialGrabs_data()
    {
        // The one variant the other program holds; the others were ours
        // for a moment and must be free again.
        QTest::addColumn<quint16>("held");
        QTest::newRow("plain") << quint16(0);
        QTest::newRow("Caps Lock") << quint16(XCB_MOD_MASK_LOCK);
        QTest::newRow("Num Lock") << numLockMask;
        QTest::newRow("both locks") << quint16(XCB_MOD_MASK_LOCK | numLockMask);
    }
    // The service takes Alt+B in four lock variants: none, Caps, Num and both. When the other
    // client holds one of them, registration fails, and the variants already taken must be
    // released again. This is checked by the other client grabbing each remaining variant with
    // status 0.
    void undoesPartialGrabs()
    {
        QFETCH(quint16, held);
        OtherX11Client other;
        QCOMPARE(other.grab(xKeyB, XCB_MOD_MASK_1 | held), 0);
        Presses presses;
        auto r = m_service->registerHotKey({11, M::option}, 1, presses.action());
        QVERIFY(!r.hotKey);
        QCOMPARE(r.error->status, HotKeyError::badAccess);
        for (const quint16 locks : {quint16(0), quint16(XCB_MOD_MASK_LOCK), numLockMask,
                                    quint16(XCB_MOD_MASK_LOCK | numLockMask)}) {
            if (locks == held) continue;
            QCOMPARE(other.grab(xKeyB, XCB_MOD_MASK_1 | locks), 0);
        }
    }

    // While the hot key is registered, the other client's grabs fail with status 10, the X
    // protocol's BadAccess. After reset they succeed. The other client then keeps only the
    // both-locks variant, which plain alt+b does not match, so the typed alt+b must reach nobody.
    void holdsTheCombinationUntilReleased()
    {
        Presses presses;
        auto hotKey = take({11, M::option}, presses);
        QVERIFY(hotKey);
        {
            OtherX11Client other;
            QCOMPARE(other.grab(xKeyB, XCB_MOD_MASK_1), 10);
            QCOMPARE(other.grab(xKeyB, XCB_MOD_MASK_1 | numLockMask), 10);
        }
        hotKey.reset();
        OtherX11Client other;
        QCOMPARE(other.grab(xKeyB, XCB_MOD_MASK_1), 0);
        QCOMPARE(other.grab(xKeyB, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK | numLockMask), 0);
        // Released keys fire no more.
        other.ungrab(xKeyB, XCB_MOD_MASK_1);
        typeThenMarker({u"alt+b"_s});
        QCOMPARE(presses.times.size(), 0);
    }

    void refusesTheSameCombinationTwice()
    {
        Presses first, second;
        auto hotKey = take({11, M::option}, first);
        QVERIFY(hotKey);
        // A second registration of virtual 11 with option set is refused with badAccess, and alt+b
        // still reaches only the first.
        auto r = m_service->registerHotKey({11, M::option | 0x1}, 2, second.action());
        QVERIFY(!r.hotKey);
        QCOMPARE(r.error->status, HotKeyError::badAccess);
        QVERIFY(xdotool({u"key"_s, u"alt+b"_s}));
        QTRY_COMPARE(first.times.size(), 1);
        QCOMPARE(second.times.size(), 0);
    }

    // Codes with no X key code: 127 and 66 have no position, and 0x10000 does not fit in 16 bits.
    // Each is refused with badValue.
    void refusesKeysWithoutKeyCode_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::newRow("unknown position 127") << 127u;
        QTest::newRow("unknown position 66") << 66u;
        QTest::newRow("beyond 16 bits") << 0x10000u;
    }
    void refusesKeysWithoutKeyCode()
    {
        QFETCH(quint32, keyCode);
        Presses presses;
        auto r = m_service->registerHotKey({keyCode, M::option}, 1, presses.action());
        QVERIFY(!r.hotKey);
        QCOMPARE(r.error, (HotKeyError{HotKeyError::Kind::register_, HotKeyError::badValue}));
        // Nothing was grabbed, in particular not every key (key code 0).
        typeThenMarker({u"alt+a"_s});
        QCOMPARE(presses.times.size(), 0);
    }

    // The first marker wait and processEvents let earlier keymap announcements arrive before the
    // spy exists. The layout checks accept one or more signals per setxkbmap call.
    void announcesLayoutChanges()
    {
        // Earlier keymap changes are all announced first.
        typeThenMarker({});
        QCoreApplication::processEvents();
        QSignalSpy changed(m_service.get(), &HotKeyService::keyboardLayoutChanged);
        // Modifier presses change the keyboard's state, not its layout.
        typeThenMarker({u"shift"_s, u"ctrl"_s, u"Caps_Lock"_s, u"Caps_Lock"_s});
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);

        QVERIFY(setKeyboardLayouts(u"fr"_s));
        QTRY_VERIFY(changed.count() >= 1);
        QVERIFY(setKeyboardLayouts(u"us,fr"_s));
        QTRY_VERIFY(changed.count() >= 2);

        // A group switch changes the layout without a new keymap.
        changed.clear();
        // Locking group 1 of "us,fr" switches the layout with no new keymap, and each switch must
        // give exactly one signal. The layout is reset to us at the end.
        OtherX11Client switcher;
        QVERIFY(switcher.lockGroup(1));
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(switcher.lockGroup(0));
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(setKeyboardLayouts(u"us"_s));
    }
};

// DesktopSession::exec runs the test class in a QGuiApplication, with WindowManager::none.
int main(int argc, char **argv)
{
    return DesktopSession::exec<QGuiApplication, TestX11HotKeyService>(
        argc, argv, DesktopSession::WindowManager::none);
}

#include "tst_x11hotkeyservice.moc"
