/*
 * Checks KeyShortcut, a pair of a virtual key code and a modifier bit mask, through its rule
 * check, its French labels, its fixed key-name tables and its JSON form. The labels show
 * M::command as Ctrl, M::option as Alt and M::control as Super. Bits outside the known flags are
 * carried along but affect neither the rules nor the labels. The optional metatypes let QtTest
 * data columns hold 'no problem', 'no name' and 'decode failed' as empty optionals.
 */
#include "core/desktop/KeyShortcut.h"

#include <QTest>

using namespace Qt::StringLiterals;
using M = KeyShortcut::Modifiers;
using Problem = KeyShortcut::Problem;

// QtTest columns need registered metatypes, and Qt does not register std::optional of these types
// itself.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<KeyShortcut::Problem>)
Q_DECLARE_METATYPE(std::optional<KeyShortcut>)

namespace {
// keyA is zero, so a zero key code is a real key and never means 'no key'.
constexpr quint32 keyA = 0, keyTab = 48, keySpace = 49, keyEscape = 53, keyF1 = 122, keyF5 = 96;
// An empty optional is what problem() returns when nothing is wrong.
const std::optional<Problem> accepted;
} // namespace

class TestKeyShortcut : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void problem_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<std::optional<Problem>>("expected");
        const auto needs = std::optional(Problem::needsModifier);
        const auto reserved = std::optional(Problem::reserved);

        // Function keys may stand alone or with Shift only, and a mask holding just an unknown bit
        // counts as no modifiers.
        QTest::newRow("F5 alone") << keyF5 << 0u << accepted;
        QTest::newRow("Shift+F5") << keyF5 << M::shift << accepted;
        QTest::newRow("F1 with an unknown bit only") << keyF1 << 0x10000u << accepted;
        QTest::newRow("Ctrl+Super+F1") << keyF1 << (M::command | M::control) << accepted;
        // Other keys need at least one of Ctrl, Alt or Super; Shift alone or unknown bits alone
        // are not enough, so they yield needsModifier.
        QTest::newRow("A alone") << keyA << 0u << needs;
        QTest::newRow("Shift+A") << keyA << M::shift << needs;
        QTest::newRow("A with unknown bits only") << keyA << (0x1u | 0x80000000u) << needs;
        QTest::newRow("Alt+A") << keyA << M::option << accepted;
        QTest::newRow("Super+A") << keyA << M::control << accepted;
        // Escape with any of those modifiers is reserved, even with all four; alone or with Shift,
        // it fails the modifier rule first.
        QTest::newRow("Escape alone") << keyEscape << 0u << needs;
        QTest::newRow("Shift+Escape") << keyEscape << M::shift << needs;
        QTest::newRow("Ctrl+Escape") << keyEscape << M::command << reserved;
        QTest::newRow("all four with Escape")
            << keyEscape << (M::command | M::option | M::shift | M::control) << reserved;
        // Tab is reserved only when Alt is held without Ctrl: Alt+Tab and Alt+Shift+Tab are
        // reserved, adding Ctrl makes it accepted, and Ctrl or Super alone is fine.
        QTest::newRow("Tab alone") << keyTab << 0u << needs;
        QTest::newRow("Alt+Tab") << keyTab << M::option << reserved;
        QTest::newRow("Alt+Shift+Tab") << keyTab << (M::option | M::shift) << reserved;
        QTest::newRow("Alt+Tab with an unknown bit") << keyTab << (M::option | 0x1u) << reserved;
        QTest::newRow("Ctrl+Tab") << keyTab << M::command << accepted;
        QTest::newRow("Super+Tab") << keyTab << M::control << accepted;
        QTest::newRow("Ctrl+Alt+Tab") << keyTab << (M::command | M::option) << accepted;
        // Space is reserved when exactly one of Ctrl or Super is held without Alt, whether or not
        // Shift is held; adding Alt, or holding both Ctrl and Super, makes it accepted.
        QTest::newRow("Space alone") << keySpace << 0u << needs;
        QTest::newRow("Shift+Space") << keySpace << M::shift << needs;
        QTest::newRow("Ctrl+Space") << keySpace << M::command << reserved;
        QTest::newRow("Super+Space") << keySpace << M::control << reserved;
        QTest::newRow("Ctrl+Shift+Space") << keySpace << (M::command | M::shift) << reserved;
        QTest::newRow("Shift+Super+Space") << keySpace << (M::shift | M::control) << reserved;
        QTest::newRow("Alt+Space") << keySpace << M::option << accepted;
        QTest::newRow("Ctrl+Alt+Space") << keySpace << (M::command | M::option) << accepted;
        QTest::newRow("Alt+Super+Space") << keySpace << (M::option | M::control) << accepted;
        QTest::newRow("Ctrl+Super+Space") << keySpace << (M::command | M::control) << accepted;
    }
    void problem()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(std::optional<Problem>, expected);
        QCOMPARE(KeyShortcut({keyCode, modifiers}).problem(), expected);
    }

    void messages()
    {
        // message() is static and gives the French text shown for each problem.
        QCOMPARE(KeyShortcut::message(Problem::needsModifier),
                 QStringLiteral("Combinez la touche avec Ctrl, Alt ou Super."));
        QCOMPARE(KeyShortcut::message(Problem::reserved),
                 QStringLiteral("Ce raccourci est réservé par le système."));
    }

    void label_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<std::optional<QString>>("keyName");
        QTest::addColumn<QString>("expected");
        // An empty optional means the layout gave no text for the key.
        const std::optional<QString> none;
        using S = std::optional<QString>;

        // A layout name is upper-cased for the label, so 'a' becomes A.
        QTest::newRow("Alt+A") << keyA << M::option << S(u"a"_s) << u"Alt+A"_s;
        // A key with a fixed name, such as a function key, ignores the layout name entirely.
        QTest::newRow("Ctrl+Super+F1 ignores the name")
            << keyF1 << (M::control | M::command) << S(u"x"_s) << u"Ctrl+Super+F1"_s;
        // With neither a fixed nor a layout name, the key part falls back to '#' followed by the
        // decimal key code.
        QTest::newRow("no name gives the code") << 50u << M::command << none << u"Ctrl+#50"_s;
        QTest::newRow("Alt+Shift+Page Down")
            << 121u << (M::shift | M::option) << none << u"Alt+Maj+Page suiv"_s;
        // Modifiers come out as Ctrl, Alt, Maj, Super whatever the bit order, the same order
        // KeyLabel uses.
        QTest::newRow("all four in Linux order")
            << 12u << (M::control | M::shift | M::option | M::command) << S(u"q"_s)
            << u"Ctrl+Alt+Maj+Super+Q"_s;
        // Unknown bits add nothing to the label.
        QTest::newRow("unknown bits are not shown")
            << keyA << (M::option | 0x1u | 0x40000u) << S(u"a"_s) << u"Alt+A"_s;
        QTest::newRow("F5 alone") << keyF5 << 0u << S(u"t"_s) << u"F5"_s;
        // Space has a fixed name, so the layout's ' ' is replaced by Espace.
        QTest::newRow("Ctrl+Space") << keySpace << M::command << S(u" "_s) << u"Ctrl+Espace"_s;
        // Named keys in the words of Qt's French translation, whatever the
        // layout types; arrows stay glyphs.
        QTest::newRow("keypad Enter") << 76u << M::option << none << u"Alt+Num+Entrée"_s;
        QTest::newRow("Return") << 36u << M::command << S(u"\r"_s) << u"Ctrl+Entrée"_s;
        QTest::newRow("Escape") << keyEscape << M::command << none << u"Ctrl+Échap"_s;
        QTest::newRow("Tab") << keyTab << M::control << S(u"\t"_s) << u"Super+Tab"_s;
        QTest::newRow("Backspace")
            << 51u << (M::command | M::option) << none << u"Ctrl+Alt+Effacement"_s;
        QTest::newRow("forward Delete") << 117u << M::option << none << u"Alt+Suppr"_s;
        QTest::newRow("Home") << 115u << M::command << none << u"Ctrl+Début"_s;
        QTest::newRow("End") << 119u << M::command << none << u"Ctrl+Fin"_s;
        QTest::newRow("Page Up") << 116u << M::command << none << u"Ctrl+Page préc"_s;
        QTest::newRow("left arrow") << 123u << (M::command | M::option) << none << u"Ctrl+Alt+←"_s;
        // An empty name stays empty instead of falling back to the code, so the label ends at the
        // separator.
        QTest::newRow("empty name gives an empty key part")
            << keyA << M::option << S(u""_s) << u"Alt+"_s;
        // Upper-casing uses full Unicode case mapping, so ß becomes two letters, SS; é becomes É,
        // and the spacing acute accent, which has no upper case, stays as it is.
        QTest::newRow("sharp s upper-cases fully")
            << 27u << M::option << S(u"\u00DF"_s) << u"Alt+SS"_s;
        QTest::newRow("accented letter") << 19u << M::option << S(u"\u00E9"_s) << u"Alt+\u00C9"_s;
        QTest::newRow("dead acute stays") << 33u << M::option << S(u"\u00B4"_s) << u"Alt+\u00B4"_s;
        // The largest 32-bit code prints in full as an unsigned number.
        QTest::newRow("largest code") << 4294967295u << 0u << none << u"#4294967295"_s;
    }
    void label()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(std::optional<QString>, keyName);
        QFETCH(QString, expected);
        QCOMPARE(KeyShortcut({keyCode, modifiers}).label(keyName), expected);
    }

    // Checks the fixed-name tables directly: each function-key code maps to F1..F20, the fifteen
    // special keys map to their French names, and keys named by the layout have no fixed name.
    void fixedKeyNames()
    {
        // Function keys F1 to F20 by virtual key code.
        const quint32 fkeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                 103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        // n counts from 1, so fkeys[n - 1] is the code for F<n>: fkeys[0] is 122 for F1 and
        // fkeys[4] is 96 for F5, matching keyF1 and keyF5.
        for (int n = 1; n <= 20; ++n) {
            const KeyShortcut s{fkeys[n - 1], 0};
            QVERIFY(s.isFunctionKey());
            QCOMPARE(s.fixedKeyName(), std::optional(QStringLiteral("F%1").arg(n)));
        }
        // The tables hold exactly these entries, so the loops cover all of them.
        QCOMPARE(KeyShortcut::functionKeys().size(), 20);
        QCOMPARE(KeyShortcut::specialKeyNames().size(), 15);
        const std::pair<quint32, QString> special[] = {
            {49, u"Espace"_s},     {36, u"Entrée"_s},     {76, u"Num+Entrée"_s}, {48, u"Tab"_s},
            {51, u"Effacement"_s}, {117, u"Suppr"_s},     {53, u"Échap"_s},      {123, u"←"_s},
            {124, u"→"_s},         {125, u"↓"_s},         {126, u"↑"_s},         {115, u"Début"_s},
            {119, u"Fin"_s},       {116, u"Page préc"_s}, {121, u"Page suiv"_s},
        };
        for (const auto &[code, name] : special) {
            // Special keys are not function keys, so the rule that lets function keys stand alone
            // does not apply to them.
            QVERIFY(!KeyShortcut({code, 0}).isFunctionKey());
            QCOMPARE(KeyShortcut({code, 0}).fixedKeyName(), std::optional(name));
        }
        // Letters, digits and punctuation are named by the layout.
        for (quint32 code : {0u, 12u, 18u, 50u, 10u, 65u})
            QCOMPARE(KeyShortcut({code, 0}).fixedKeyName(), std::optional<QString>());
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QByteArray>("json");
        // toJson writes a compact object with keyCode first and both values as plain decimal
        // numbers: 0x1100 is 4352, and an all-ones mask is written as 4294967295.
        QTest::newRow("Ctrl+Super+F1")
            << keyF1 << 0x1100u << QByteArray(R"({"keyCode":122,"modifiers":4352})");
        QTest::newRow("Alt+A") << keyA << M::option
                               << QByteArray(R"({"keyCode":0,"modifiers":2048})");
        QTest::newRow("unknown bits kept")
            << 7u << 0xFFFFFFFFu << QByteArray(R"({"keyCode":7,"modifiers":4294967295})");
    }
    void jsonRoundTrip()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QByteArray, json);
        const KeyShortcut s{keyCode, modifiers};
        QCOMPARE(s.toJson(), json);
        // Decoding toJson's output gives back an equal shortcut, unknown modifier bits included.
        QCOMPARE(KeyShortcut::fromJson(json), std::optional(s));
    }

    void jsonDecode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<KeyShortcut>>("expected");
        const std::optional<KeyShortcut> fails;
        auto ok = [](quint32 k, quint32 m) { return std::optional(KeyShortcut{k, m}); };

        // Decoding reads the two members by name and ignores their order, extra members and
        // whitespace.
        QTest::newRow("members in any order")
            << QByteArray(R"({"modifiers":4352,"keyCode":122})") << ok(122, 0x1100);
        QTest::newRow("other members ignored")
            << QByteArray(R"({"keyCode":1,"x":[1,{}],"modifiers":2048})") << ok(1, 0x800);
        QTest::newRow("whitespace and a newline")
            << QByteArray("{ \"keyCode\" : 3 ,\n \"modifiers\" : 256 }\n") << ok(3, 0x100);
        QTest::newRow("largest values")
            << QByteArray(R"({"keyCode":4294967295,"modifiers":4294967295})")
            << ok(0xFFFFFFFFu, 0xFFFFFFFFu);
        // A number is accepted when it is a whole value in the unsigned 32-bit range, however JSON
        // spells it: 12.0 gives 12 and 2e3 gives 2000.
        QTest::newRow("integral value written as a fraction")
            << QByteArray(R"({"keyCode":12.0,"modifiers":2e3})") << ok(12, 2000);
        // 4294967296 is one past the range and fails, as do negative numbers and true fractions.
        QTest::newRow("too large")
            << QByteArray(R"({"keyCode":4294967296,"modifiers":0})") << fails;
        QTest::newRow("negative") << QByteArray(R"({"keyCode":0,"modifiers":-1})") << fails;
        QTest::newRow("fraction") << QByteArray(R"({"keyCode":1.5,"modifiers":0})") << fails;
        // Only JSON numbers are accepted; strings, null, booleans, arrays and objects fail instead
        // of being converted.
        QTest::newRow("string number") << QByteArray(R"({"keyCode":"1","modifiers":0})") << fails;
        QTest::newRow("null") << QByteArray(R"({"keyCode":null,"modifiers":0})") << fails;
        QTest::newRow("Boolean") << QByteArray(R"({"keyCode":true,"modifiers":0})") << fails;
        QTest::newRow("modifiers as an array")
            << QByteArray(R"({"keyCode":0,"modifiers":[256]})") << fails;
        QTest::newRow("modifiers as flags object")
            << QByteArray(R"({"keyCode":0,"modifiers":{"option":true}})") << fails;
        // Both members are required.
        QTest::newRow("missing keyCode") << QByteArray(R"({"modifiers":0})") << fails;
        QTest::newRow("missing modifiers") << QByteArray(R"({"keyCode":0})") << fails;
        // A number too large for a double is refused.
        QTest::newRow("overflowing number")
            << QByteArray(R"({"keyCode":1e999,"modifiers":0})") << fails;
        // The top-level value must be an object and the whole input must parse, so trailing bytes,
        // binary junk and empty input all give an empty optional.
        QTest::newRow("array") << QByteArray("[0,2048]") << fails;
        QTest::newRow("trailing garbage")
            << QByteArray(R"({"keyCode":0,"modifiers":2048}x)") << fails;
        QTest::newRow("garbage") << QByteArray("\x01\xff garbage") << fails;
        QTest::newRow("empty") << QByteArray() << fails;
    }
    void jsonDecode()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<KeyShortcut>, expected);
        QCOMPARE(KeyShortcut::fromJson(json), expected);
    }
};

QTEST_APPLESS_MAIN(TestKeyShortcut)
#include "tst_keyshortcut.moc"
