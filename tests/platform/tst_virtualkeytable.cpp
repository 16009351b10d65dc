/*
 * Tests VirtualKeyTable, a static mapping between virtual key codes and evdev key codes plus a
 * keypad flag. Anchor rows check both directions and isKeypad for a spread of keys. A coverage
 * test requires the codes of the named keys to map to an evdev code, and lookups of unknown codes
 * in either direction must give an empty optional.
 */
#include "platform/VirtualKeyTable.h"

#include <QTest>

class TestVirtualKeyTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each anchor is checked both ways, so these keys must map one to one. For example, A is
    // virtual 0 and evdev 30, and evdev 30 must lead back to 0. The numbers show that virtual
    // codes do not run in alphabetical order: Z is 6, Q is 12 and Y is 16.
    void anchors_data()
    {
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<quint32>("evdev");
        QTest::addColumn<bool>("keypad");
        // A local struct keeps each key's name and values on one line, and the loop turns each
        // into a named data row.
        const struct {
            const char *name;
            quint32 virtualKey, evdev;
            bool keypad;
        } rows[] = {
            {"A", 0, 30, false},
            {"Z", 6, 44, false},
            {"Q", 12, 16, false},
            {"Y", 16, 21, false},
            {"K", 40, 37, false},
            {"1", 18, 2, false},
            {"Return", 36, 28, false},
            {"Tab", 48, 15, false},
            {"Space", 49, 57, false},
            {"Backspace", 51, 14, false},
            {"Escape", 53, 1, false},
            {"forward Delete", 117, 111, false},
            {"Help", 114, 110, false},
            {"grave", 50, 41, false},
            {"ISO key", 10, 86, false},
            {"keypad 1", 83, 79, true},
            {"keypad Enter", 76, 96, true},
            {"keypad Clear", 71, 69, true},
            {"Home", 115, 102, false},
            {"End", 119, 107, false},
            {"Page Up", 116, 104, false},
            {"Page Down", 121, 109, false},
            {"left", 123, 105, false},
            {"right", 124, 106, false},
            {"down", 125, 108, false},
            {"up", 126, 103, false},
            {"F1", 122, 59, false},
            {"F5", 96, 63, false},
            {"F12", 111, 88, false},
            {"F13", 105, 183, false},
            {"F20", 90, 190, false},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.virtualKey << r.evdev << r.keypad;
    }
    void anchors()
    {
        QFETCH(quint32, virtualKey);
        QFETCH(quint32, evdev);
        QFETCH(bool, keypad);
        // Wrapping the expected value in std::optional makes QCOMPARE also fail when a lookup
        // returns nothing.
        QCOMPARE(VirtualKeyTable::evdevCode(virtualKey), std::optional(evdev));
        QCOMPARE(VirtualKeyTable::virtualKey(evdev), std::optional(virtualKey));
        QCOMPARE(VirtualKeyTable::isKeypad(virtualKey), keypad);
    }

    void everyNamedKeyHasAPosition()
    {
        // Letters, digits and punctuation of the main block, the function and
        // special keys a shortcut label names, and the keypad.
        for (quint32 code = 0; code <= 50; ++code)
            QVERIFY2(VirtualKeyTable::evdevCode(code), qPrintable(QString::number(code)));
        // Past 50 the table has gaps, such as 52 and 54 to 56 in unknownCodes, so the remaining
        // named codes are listed one by one. QVERIFY2 prints any code that has no position.
        for (quint32 code :
             {65,  67,  69,  71,  75, 76,  78,  81,  82,  83,  84,  85,  86,  87,  88,  89,
              91,  92,  122, 120, 99, 118, 96,  97,  98,  100, 101, 109, 103, 111, 105, 107,
              113, 106, 64,  79,  80, 90,  115, 116, 117, 119, 121, 123, 124, 125, 126})
            QVERIFY2(VirtualKeyTable::evdevCode(code), qPrintable(QString::number(code)));
    }

    void unknownCodes()
    {
        // Modifier keys, unused codes and codes outside the table.
        for (quint32 code : {52u, 54u, 55u, 56u, 63u, 66u, 128u, 65535u, 4294967295u})
            QCOMPARE(VirtualKeyTable::evdevCode(code), std::optional<quint32>());
        // Evdev 0, the modifier evdevs and values past the table, up to the largest quint32, have
        // no virtual key.
        for (quint32 evdev : {0u, 29u, 42u, 56u, 125u, 255u, 256u, 4294967295u})
            QCOMPARE(VirtualKeyTable::virtualKey(evdev), std::optional<quint32>());
        // isKeypad answers false for a code far outside the table.
        QVERIFY(!VirtualKeyTable::isKeypad(4294967295u));
    }
};

QTEST_APPLESS_MAIN(TestVirtualKeyTable)
#include "tst_virtualkeytable.moc"
