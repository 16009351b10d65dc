/*
 * Tests keyboard layout lookups. character maps a virtual key code to the text its key types
 * without Shift or AltGr, and keyCode maps a character back to a code. Named layouts come from
 * NamedKeyboardLayout::create and are cached per name across rows. NoLayout checks the answers
 * when the source has no current layout, and the last case checks that X11KeyboardLayout gives
 * nothing on the offscreen platform.
 */
#include "platform/x11/NamedKeyboardLayout.h"
#include "platform/x11/X11KeyboardLayout.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// Declaring the optional types as metatypes lets them serve as QTest data columns and be read with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<quint32>)

namespace {

const KeyboardLayout &layoutNamed(const QString &name)
{
    // The static map builds each layout once per process. operator[] inserts an empty pointer on
    // first use, and create fills it. A name that create cannot build stops the whole run through
    // qFatal rather than dereferencing null.
    static std::map<QString, std::unique_ptr<NamedKeyboardLayout>> cache;
    auto &slot = cache[name];
    if (!slot) slot = NamedKeyboardLayout::create(name);
    if (!slot) qFatal("no layout %s", qPrintable(name));
    return *slot;
}

// A source that never has a layout.
class NoLayout final : public XkbKeyboardLayout {
protected:
    // Returning nullopt drives the base class's path for a missing layout, where both lookups must
    // answer nothing.
    std::optional<Current> current() const override { return std::nullopt; }
};

// These named empty optionals keep the "nothing" rows short and match the column types exactly.
const std::optional<QString> noText;
const std::optional<quint32> noCode;

} // namespace

class TestKeyboardLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void character_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<std::optional<QString>>("expected");
        // Wrapping the string makes the streamed value exactly the column's std::optional<QString>
        // type.
        auto text = [](const QString &s) { return std::optional(s); };

        QTest::newRow("us A") << u"us"_s << 0u << text(u"a"_s);
        QTest::newRow("us Q") << u"us"_s << 12u << text(u"q"_s);
        QTest::newRow("us 1") << u"us"_s << 18u << text(u"1"_s);
        QTest::newRow("us grave") << u"us"_s << 50u << text(u"`"_s);
        QTest::newRow("us ISO key") << u"us"_s << 10u << text(u"<"_s);
        // Keypad keys read as digits, as with Num Lock on. Whitespace keys and keys that type no
        // printable text give nothing.
        QTest::newRow("us keypad 1 as with Num Lock") << u"us"_s << 83u << text(u"1"_s);
        QTest::newRow("us keypad 0") << u"us"_s << 82u << text(u"0"_s);
        QTest::newRow("us keypad decimal") << u"us"_s << 65u << text(u"."_s);
        QTest::newRow("us keypad multiply") << u"us"_s << 67u << text(u"*"_s);
        QTest::newRow("us space is whitespace") << u"us"_s << 49u << noText;
        QTest::newRow("us Return is whitespace") << u"us"_s << 36u << noText;
        QTest::newRow("us Tab is whitespace") << u"us"_s << 48u << noText;
        QTest::newRow("us keypad Enter is whitespace") << u"us"_s << 76u << noText;
        QTest::newRow("us F1 types nothing") << u"us"_s << 122u << noText;
        QTest::newRow("us left arrow types nothing") << u"us"_s << 123u << noText;
        QTest::newRow("us keypad Clear types nothing") << u"us"_s << 71u << noText;
        // A modifier position, an unused code and codes past the table, including those beyond 16
        // bits and the largest quint32, give nothing.
        QTest::newRow("modifier key position") << u"us"_s << 55u << noText;
        QTest::newRow("unused code") << u"us"_s << 52u << noText;
        QTest::newRow("code 127") << u"us"_s << 127u << noText;
        QTest::newRow("code 65535") << u"us"_s << 65535u << noText;
        QTest::newRow("code 65536") << u"us"_s << 65536u << noText;
        QTest::newRow("largest code") << u"us"_s << 4294967295u << noText;

        QTest::newRow("fr A types q") << u"fr"_s << 0u << text(u"q"_s);
        QTest::newRow("fr Q types a") << u"fr"_s << 12u << text(u"a"_s);
        QTest::newRow("fr Z types w") << u"fr"_s << 6u << text(u"w"_s);
        QTest::newRow("fr semicolon types m") << u"fr"_s << 41u << text(u"m"_s);
        QTest::newRow("fr 1 types ampersand") << u"fr"_s << 18u << text(u"&"_s);
        QTest::newRow("fr 2 types e acute") << u"fr"_s << 19u << text(u"\u00E9"_s);
        QTest::newRow("fr grave types superscript two") << u"fr"_s << 50u << text(u"\u00B2"_s);
        // Dead keys give their spacing form, such as ^ for the French circumflex. The ca row shows
        // that a dead key with no spacing form gives nothing.
        QTest::newRow("fr dead circumflex") << u"fr"_s << 33u << text(u"^"_s);
        QTest::newRow("fr keypad 1") << u"fr"_s << 83u << text(u"1"_s);

        QTest::newRow("de Y types z") << u"de"_s << 16u << text(u"z"_s);
        QTest::newRow("de Z types y") << u"de"_s << 6u << text(u"y"_s);
        QTest::newRow("de minus types sharp s") << u"de"_s << 27u << text(u"\u00DF"_s);
        QTest::newRow("de semicolon types o umlaut") << u"de"_s << 41u << text(u"\u00F6"_s);
        QTest::newRow("de dead circumflex") << u"de"_s << 50u << text(u"^"_s);
        QTest::newRow("de dead acute") << u"de"_s << 24u << text(u"\u00B4"_s);
        QTest::newRow("de keypad decimal is a comma") << u"de"_s << 65u << text(u","_s);
        QTest::newRow("de keypad 7") << u"de"_s << 89u << text(u"7"_s);

        QTest::newRow("es dead grave") << u"es"_s << 33u << text(u"`"_s);
        QTest::newRow("pt dead tilde") << u"pt"_s << 42u << text(u"~"_s);
        QTest::newRow("ch dead diaeresis") << u"ch"_s << 30u << text(u"\u00A8"_s);
        QTest::newRow("ca dead cedilla has no spacing form") << u"ca"_s << 30u << noText;
        QTest::newRow("ru A types ef") << u"ru"_s << 0u << text(u"\u0444"_s);
    }
    void character()
    {
        QFETCH(QString, layout);
        QFETCH(quint32, keyCode);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(layoutNamed(layout).character(keyCode), expected);
    }

    // Uppercase matches like lowercase. A main-row key is preferred to the keypad, so "1" gives
    // 18, not 83, while "*" exists only on the keypad and gives 67. Characters needing Shift or
    // AltGr give nothing, and when two keys type a character the lower code wins, as in ro's
    // backslash at 10.
    void keyCode_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("character");
        QTest::addColumn<std::optional<quint32>>("expected");
        auto code = [](quint32 c) { return std::optional(c); };

        QTest::newRow("us a") << u"us"_s << u"a"_s << code(0);
        QTest::newRow("us A like a") << u"us"_s << u"A"_s << code(0);
        QTest::newRow("us q") << u"us"_s << u"q"_s << code(12);
        QTest::newRow("us 1 on the main row before the keypad") << u"us"_s << u"1"_s << code(18);
        QTest::newRow("us period before keypad decimal") << u"us"_s << u"."_s << code(47);
        QTest::newRow("us asterisk only on the keypad") << u"us"_s << u"*"_s << code(67);
        QTest::newRow("us space") << u"us"_s << u" "_s << code(49);
        QTest::newRow("us needs Shift") << u"us"_s << u"!"_s << noCode;
        QTest::newRow("us e acute") << u"us"_s << u"\u00E9"_s << noCode;
        // An empty string and a character outside the Basic Multilingual Plane, two UTF-16 units,
        // give no code.
        QTest::newRow("empty") << u"us"_s << QString() << noCode;
        QTest::newRow("emoji") << u"us"_s << u"\U0001F600"_s << noCode;

        QTest::newRow("fr a") << u"fr"_s << u"a"_s << code(12);
        QTest::newRow("fr A like a") << u"fr"_s << u"A"_s << code(12);
        QTest::newRow("fr q") << u"fr"_s << u"q"_s << code(0);
        QTest::newRow("fr E acute like e acute") << u"fr"_s << u"\u00C9"_s << code(19);
        QTest::newRow("fr circumflex from the dead key") << u"fr"_s << u"^"_s << code(33);
        QTest::newRow("fr euro needs AltGr") << u"fr"_s << u"\u20AC"_s << noCode;

        QTest::newRow("de z") << u"de"_s << u"z"_s << code(16);
        QTest::newRow("de y") << u"de"_s << u"y"_s << code(6);
        QTest::newRow("ro backslash on two keys, lower code wins")
            << u"ro"_s << u"\\"_s << code(10);
        QTest::newRow("ru has no latin a") << u"ru"_s << u"a"_s << noCode;
    }
    void keyCode()
    {
        QFETCH(QString, layout);
        QFETCH(QString, character);
        QFETCH(std::optional<quint32>, expected);
        QCOMPARE(layoutNamed(layout).keyCode(character), expected);
    }

    void unknownLayouts()
    {
        // create returns null for an unknown name and for an empty one.
        QVERIFY(!NamedKeyboardLayout::create(u"zz"_s));
        QVERIFY(!NamedKeyboardLayout::create(QString()));
    }

    void noLayoutGivesNothing()
    {
        const NoLayout none;
        QCOMPARE(none.keyCode(u"a"_s), noCode);
        QCOMPARE(none.character(0), noText);
    }

    // This case relies on the run using the offscreen platform. With no X connection,
    // X11KeyboardLayout must answer nothing for both lookups.
    void systemLayoutWithoutX11()
    {
        // Offscreen has an X11 interface without a connection; it must not be used.
        QCOMPARE(QGuiApplication::platformName(), u"offscreen"_s);
        const X11KeyboardLayout system;
        QCOMPARE(system.keyCode(u"a"_s), noCode);
        QCOMPARE(system.character(0), noText);
    }
};

// QTEST_MAIN creates the GUI application whose platform name systemLayoutWithoutX11 checks.
QTEST_MAIN(TestKeyboardLayout)
#include "tst_xkbkeyboardlayout.moc"
