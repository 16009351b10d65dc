/*
 * Checks the probe's layout subcommand, which maps a character to a key code ("keycode") or a key
 * code to the text it types ("char") for the layout named by --xkb. run_data lists arguments with
 * the exact exit code and stdout, and run passes each row to TestSupport::checkProbe with no
 * stdin. A character or code the layout cannot produce still gives exit code 0 with a null value.
 * Malformed arguments give exit code 2 and no output.
 */
#include "support/TestSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestLayoutCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void run_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        // The expected stdout for every exit code 2 row.
        const QByteArray none;
        QTest::newRow("us a") << QStringList{u"--xkb"_s, u"us"_s, u"keycode"_s, u"a"_s} << 0
                              << QByteArray("{\"keyCode\":0}\n");
        // Upper-case "A" on fr maps to key code 12, the same key that char 12 turns into "q"
        // below.
        QTest::newRow("fr A") << QStringList{u"--xkb"_s, u"fr"_s, u"keycode"_s, u"A"_s} << 0
                              << QByteArray("{\"keyCode\":12}\n");
        // A character missing from the layout is not an error: exit code 0 with a null key code.
        QTest::newRow("ru a") << QStringList{u"--xkb"_s, u"ru"_s, u"keycode"_s, u"a"_s} << 0
                              << QByteArray("{\"keyCode\":null}\n");
        // The base letter and its combining mark count as one character, so this avoids the "two
        // characters" usage error, yet no single key types it.
        QTest::newRow("e with a combining acute is one character")
            << QStringList{u"--xkb"_s, u"fr"_s, u"keycode"_s, u"e\u0301"_s} << 0
            << QByteArray("{\"keyCode\":null}\n");
        QTest::newRow("repeated") << QStringList{u"layout"_s, u"--repeat"_s, u"3"_s, u"--xkb"_s,
                                                 u"de"_s,     u"keycode"_s,  u"z"_s}
                                  << 0 << QByteArray("{\"keyCode\":16}\n");
        QTest::newRow("fr 0") << QStringList{u"--xkb"_s, u"fr"_s, u"char"_s, u"0"_s} << 0
                              << QByteArray("{\"text\":\"q\"}\n");
        // A dead key yields its spacing accent, "^" here and U+00B4 for de below, rather than
        // waiting for a following key.
        QTest::newRow("fr dead circumflex") << QStringList{u"--xkb"_s, u"fr"_s, u"char"_s, u"33"_s}
                                            << 0 << QByteArray("{\"text\":\"^\"}\n");
        QTest::newRow("de dead acute") << QStringList{u"--xkb"_s, u"de"_s, u"char"_s, u"24"_s} << 0
                                       << QByteArray("{\"text\":\"\xC2\xB4\"}\n");
        QTest::newRow("space") << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"49"_s} << 0
                               << QByteArray("{\"text\":null}\n");
        // 4294967295 is the largest value that fits in 32 unsigned bits and is accepted. One more,
        // in "code too large", exits with code 2.
        QTest::newRow("largest code")
            << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"4294967295"_s} << 0
            << QByteArray("{\"text\":null}\n");
        // "012" is read as decimal 12, giving "q" as in the fr A case, not as octal.
        QTest::newRow("leading zeros") << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"012"_s} << 0
                                       << QByteArray("{\"text\":\"q\"}\n");

        QTest::newRow("unknown layout")
            << QStringList{u"--xkb"_s, u"zz"_s, u"keycode"_s, u"a"_s} << 2 << none;
        QTest::newRow("empty layout")
            << QStringList{u"--xkb"_s, u""_s, u"char"_s, u"0"_s} << 2 << none;
        QTest::newRow("no --xkb") << QStringList{u"keycode"_s, u"a"_s} << 2 << none;
        QTest::newRow("two characters")
            << QStringList{u"--xkb"_s, u"us"_s, u"keycode"_s, u"ab"_s} << 2 << none;
        QTest::newRow("no character")
            << QStringList{u"--xkb"_s, u"us"_s, u"keycode"_s, u""_s} << 2 << none;
        QTest::newRow("code too large")
            << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"4294967296"_s} << 2 << none;
        QTest::newRow("negative code")
            << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"-1"_s} << 2 << none;
        // Only bare decimal digits are accepted: a sign, a hex prefix and leading whitespace are
        // each rejected.
        QTest::newRow("signed code")
            << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"+1"_s} << 2 << none;
        QTest::newRow("hexadecimal code")
            << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"0x1"_s} << 2 << none;
        QTest::newRow("code with a space")
            << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u" 1"_s} << 2 << none;
        QTest::newRow("unknown operation")
            << QStringList{u"--xkb"_s, u"us"_s, u"code"_s, u"1"_s} << 2 << none;
        QTest::newRow("extra argument")
            << QStringList{u"--xkb"_s, u"us"_s, u"char"_s, u"1"_s, u"2"_s} << 2 << none;
    }
    void run()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        // The "repeated" row already starts with "layout" so it can place --repeat before --xkb.
        // Every other row gets the subcommand prepended here, and checking first avoids doubling
        // it.
        if (args.first() != u"layout"_s) args.prepend(u"layout"_s);
        TestSupport::checkProbe(args, {}, exitCode, output);
    }
};

QTEST_GUILESS_MAIN(TestLayoutCommands)
#include "tst_layoutcommands.moc"
