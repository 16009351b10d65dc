/*
 * Checks that the RegexClass predicates give exactly ICU's answers for \w, \d, \p{L}, \p{N} and \s
 * on every code point from 0 to 0x10FFFF. It also checks that RegexClass::atEnd agrees with ICU's
 * "a$" on text ending in various line terminators and in other characters.
 */
#include "core/text/IcuRegex.h"
#include "core/text/RegexClass.h"

#include <QTest>

// The hand-written matchers rely on these classes being exactly ICU's.
class TestRegexClass : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classesMatchIcuOnEveryCodePoint_data()
    {
        QTest::addColumn<QString>("pattern");
        // which selects the RegexClass predicate in the switch below.
        QTest::addColumn<int>("which");
        QTest::newRow("\\w") << "^\\w$" << 0;
        QTest::newRow("\\d") << "^\\d$" << 1;
        QTest::newRow("\\p{L}") << "^\\p{L}$" << 2;
        QTest::newRow("\\p{N}") << "^\\p{N}$" << 3;
        QTest::newRow("\\s") << "^\\s$" << 4;
    }
    void classesMatchIcuOnEveryCodePoint()
    {
        QFETCH(QString, pattern);
        QFETCH(int, which);
        const IcuRegex re(reinterpret_cast<const char16_t *>(pattern.utf16()));
        // A single matcher is reset for each code point instead of a new one being built each
        // time.
        IcuRegex::Matcher m(re, u"");
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            // Surrogate code points become strings of one code unit.
            const QString s = QString::fromUcs4(&c, 1);
            m.reset(s);
            // The match must cover the whole one-character string, as the anchored pattern
            // requires.
            const bool expected = m.matchesWhole().has_value();
            bool actual = false;
            switch (which) {
            case 0:
                actual = RegexClass::isWord(c);
                break;
            case 1:
                actual = RegexClass::isDigit(c);
                break;
            case 2:
                actual = RegexClass::isLetter(c);
                break;
            case 3:
                actual = RegexClass::isNumber(c);
                break;
            default:
                actual = RegexClass::isSpace(c);
                break;
            }
            // Stops at the first code point where the two differ and names it as U+ plus hex.
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
        }
    }

    void dollarBeforeFinalTerminator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("end") << "a";
        QTest::newRow("LF") << "a\n";
        QTest::newRow("VT") << "a\v";
        QTest::newRow("FF") << "a\f";
        QTest::newRow("CR") << "a\r";
        QTest::newRow("CR LF") << "a\r\n";
        QTest::newRow("NEL") << QString::fromUtf16(u"a\u0085");
        QTest::newRow("LS") << QString::fromUtf16(u"a\u2028");
        QTest::newRow("two LF") << "a\n\n";
        QTest::newRow("tab") << "a\t";
        QTest::newRow("LF CR") << "a\n\r";
    }
    void dollarBeforeFinalTerminator()
    {
        QFETCH(QString, text);
        static const IcuRegex dollar(u"a$");
        // Asks whether offset 1, just after 'a', counts as the end for $, and expects the same
        // answer as ICU for each row.
        QCOMPARE(RegexClass::atEnd(text, 1), dollar.contains(text));
    }
};

QTEST_APPLESS_MAIN(TestRegexClass)
#include "tst_regexclass.moc"
