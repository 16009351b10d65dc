/*
 * Checks CalcLexer::tokenize by rendering each token list with render and comparing it with an
 * expected string, or with "none" when tokenize refuses the line. The table covers space-grouped
 * numbers with a decimal comma, base-prefixed literals, # colours, h and colon clock times, dates
 * recognised only after words such as du or depuis, symbols, and words with accents and
 * apostrophes. Two more slots check that a word keeps its raw, normalized and lower-cased forms,
 * and that very long lines still lex to the expected token counts.
 */
#include "core/calc/CalcLexer.h"

#include <QTest>

namespace {

// Builds a QString from a UTF-16 literal, so rows can hold no-break spaces, combining marks and
// emoji.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The tokens as one text ("number 12|ident km"), "none" when the line is
// refused.
QString render(QStringView line)
{
    // An empty result means the line is refused; an empty list is a success and renders as "".
    const auto tokens = CalcLexer::tokenize(line);
    if (!tokens) return QStringLiteral("none");
    QStringList parts;
    for (const auto &t : *tokens)
        parts << t.debugText();
    // In the joined text, radix values print as doubles, clocks as seconds since midnight and
    // dates as day/month/year with "-" for a missing year.
    return parts.join(u'|');
}

} // namespace

// The calculator's lexer: numbers, base literals, colours, clock times and
// dates, words and symbols, by user-perceived characters.
class TestCalcLexer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tokenize_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("tokens");

        QTest::newRow("empty") << ""
                               << "";
        // No-break and em spaces count as whitespace between tokens, so the line gives no tokens,
        // not a refusal.
        QTest::newRow("spaces") << str(u" \t\u00A0\u2003") << "";
        QTest::newRow("full stop") << "."
                                   << "none";
        QTest::newRow("equals") << "5 = 3"
                                << "none";
        QTest::newRow("colon") << "a:b"
                               << "none";
        // CR and LF separate tokens like spaces.
        QTest::newRow("crlf is whitespace") << "1\r\n2"
                                            << "number 1|number 2";

        // Decimal numbers: grouping, decimal comma, exponent.
        QTest::newRow("grouped with euro")
            << str(u"1 000 000 \u20AC") << str(u"number 1000000|ident \u20AC");
        QTest::newRow("group and comma") << "1 000,50"
                                         << "number 1000.5";
        // A group after a space, no-break space or narrow no-break space must have exactly three
        // digits; four digits end the number, giving 1 and 0.
        QTest::newRow("group of four") << "1 0000"
                                       << "number 1|number 0";
        QTest::newRow("no-break groups") << str(u"12\u00A0345\u00A0678") << "number 12345678";
        QTest::newRow("narrow no-break groups") << str(u"12\u202F345,5") << "number 12345.5";
        // The first run may not have more than three digits either, so 1234 567 is two numbers.
        QTest::newRow("first run of four") << "1234 567"
                                           << "number 1234|number 567";
        QTest::newRow("group then fraction") << "12 345,67"
                                             << "number 12345.67";
        // No grouping is allowed after the decimal part has started.
        QTest::newRow("no grouping after fraction") << "1,5 000"
                                                    << "number 1.5|number 0";
        // An em space is whitespace but not a group separator.
        QTest::newRow("em space is no group space") << str(u"1\u2003000") << "number 1|number 0";
        QTest::newRow("decimal comma") << "1,5"
                                       << "number 1.5";
        QTest::newRow("decimal point") << "1.5"
                                       << "number 1.5";
        // A comma is only ever decimal, so 1,000 is 1.
        QTest::newRow("comma is never thousands") << "1,000"
                                                  << "number 1";
        QTest::newRow("one argument") << "max(1,5)"
                                      << "ident max|symbol (|number 1.5|symbol )";
        // A space after the comma makes it an argument separator rather than a decimal comma.
        QTest::newRow("two arguments") << "max(1, 5)"
                                       << "ident max|symbol (|number 1|symbol ,|number 5|symbol )";
        // A number cannot have a second decimal part.
        QTest::newRow("second fraction") << "1.5.3"
                                         << "none";
        QTest::newRow("exponent with comma") << "2,5e3"
                                             << "number 2500";
        // The value is printed at full double precision, which shows the binary rounding of 0.03.
        QTest::newRow("negative exponent") << "3e-2"
                                           << "number 0.029999999999999999";
        QTest::newRow("bare e") << "5e"
                                << "number 5|ident e";
        // An e with no digits after it, even with a sign, is a word, not an exponent.
        QTest::newRow("e and sign") << "2e+"
                                    << "number 2|ident e|symbol +";
        QTest::newRow("glued word") << "3eur"
                                    << "number 3|ident eur";
        // Too large a value becomes infinity instead of a refusal; too small a value becomes zero,
        // while subnormal values are kept.
        QTest::newRow("beyond double") << "1e400"
                                       << "number inf";
        QTest::newRow("below double") << "1e-400"
                                      << "number 0";
        QTest::newRow("subnormal") << "1e-310"
                                   << "number 9.9999999999999694e-311";
        // A zero mantissa gives 0 even with a huge negative exponent.
        QTest::newRow("zeros below double") << "0.000e-99999"
                                            << "number 0";
        // The mantissa's leading zeros count, so 0.05e310 = 5e308, which overflows.
        QTest::newRow("small fraction beyond double") << "0.05e310"
                                                      << "number inf";
        QTest::newRow("huge exponent") << "1e99999999999999999999"
                                       << "number inf";

        // Base literals.
        QTest::newRow("hex") << "0x1F"
                             << "radixNumber 31";
        // Accepts a capital X and underscores between digits.
        QTest::newRow("hex capital and underscore") << "0X_ff"
                                                    << "radixNumber 255";
        QTest::newRow("binary underscores") << "0b1010_0101"
                                            << "radixNumber 165";
        QTest::newRow("octal") << "0o17"
                               << "radixNumber 15";
        // The binary digits stop at the first digit that is not 0 or 1, and the 2 starts a new
        // number.
        QTest::newRow("binary stops at 2") << "0b102"
                                           << "radixNumber 2|number 2";
        QTest::newRow("no binary digit") << "0b"
                                         << "number 0|ident b";
        // A prefix with no digits falls back to the number 0 followed by a word.
        QTest::newRow("no hex digit") << "0x"
                                      << "number 0|ident x";
        // Underscores alone are not digits; the x and its underscore become one word.
        QTest::newRow("underscore only") << "0x_ z"
                                         << "number 0|ident x_|ident z";
        // Seventeen hex digits exceed 64 bits, so the prefix falls back to 0 and a word.
        QTest::newRow("hex overflow") << "0x1FFFFFFFFFFFFFFFF"
                                      << "number 0|ident x1FFFFFFFFFFFFFFFF";
        // Sixteen F's is the largest accepted value, printed as a double.
        QTest::newRow("largest hex") << "0xFFFFFFFFFFFFFFFF"
                                     << "radixNumber 1.8446744073709552e+19";
        // Full-width digits are not hex digits.
        QTest::newRow("full-width hex digit") << str(u"0x\uFF11") << str(u"number 0|ident x\uFF11");

        // Colour literals.
        QTest::newRow("colour") << "#f80"
                                << "color rgb(255, 136, 0)";
        // The fourth byte is alpha: 0x80 = 128 and 128/255 ≈ 0.502.
        QTest::newRow("colour with alpha") << "#ff000080 + 1"
                                           << "color rgba(255, 0, 0, 0.502)|symbol +|number 1";
        // # followed by a space is refused, not taken as a colour.
        QTest::newRow("heading") << "# Titre"
                                 << "none";
        // A run of five hex digits is refused.
        QTest::newRow("five digits") << "#12345"
                                     << "none";
        // Three hex digits make the colour and the g after them becomes a word.
        QTest::newRow("colour then word") << "#fffg"
                                          << "color rgb(255, 255, 255)|ident g";

        // Clock times.
        QTest::newRow("14h30") << "14h30"
                               << "clock 52200";
        // An upper-case H is accepted; the value is seconds since midnight, 14·3600 + 30·60 =
        // 52200.
        QTest::newRow("14H30") << "14H30"
                               << "clock 52200";
        QTest::newRow("9h05") << "9h05"
                              << "clock 32700";
        // Letters after the minutes stop the clock, so this is a number followed by a word.
        QTest::newRow("14h30min") << "14h30min"
                                  << "number 14|ident h30min";
        QTest::newRow("14h") << "14h"
                             << "number 14|ident h";
        // Hour 25 is not a clock, so 25h30 falls back to a number and a word.
        QTest::newRow("25h30") << "25h30"
                               << "number 25|ident h30";
        // Minutes need two digits.
        QTest::newRow("9h5") << "9h5"
                             << "number 9|ident h5";
        QTest::newRow("9:05") << "9:05"
                              << "clock 32700";
        // 23·3600 + 59·60 + 30 = 86370.
        QTest::newRow("seconds") << "23:59:30"
                                 << "clock 86370";
        QTest::newRow("clock then word") << "9:05am"
                                         << "clock 32700|ident am";
        // Unlike 25h30, 24:00 refuses the whole line.
        QTest::newRow("24:00") << "24:00"
                               << "none";
        QTest::newRow("12:3") << "12:3"
                              << "none";
        // Seconds need two digits too.
        QTest::newRow("second colon left out") << "12:30:4"
                                               << "none";
        QTest::newRow("seconds 75") << "12:30:75"
                                    << "none";
        QTest::newRow("three-digit hour") << "123:45"
                                          << "none";

        // Dates.
        QTest::newRow("day first") << "12/03/2024"
                                   << "date 12/3/2024";
        // The ISO order year-month-day gives the same date as the day-first form.
        QTest::newRow("iso") << "2024-03-12"
                             << "date 12/3/2024";
        QTest::newRow("iso short parts") << "2024-3-5"
                                         << "date 5/3/2024";
        QTest::newRow("dots") << "1.5.2024"
                              << "date 1/5/2024";
        // A two-digit year is refused.
        QTest::newRow("two-digit year") << "12.03.24"
                                        << "none";
        QTest::newRow("iso with time") << "2024-03-12T10:00"
                                       << "none";
        // With mixed separators, 03.2024 reads as the decimal 3.2024.
        QTest::newRow("mixed separators") << "12/03.2024"
                                          << "number 12|symbol /|number 3.2023999999999999";
        // Month 13 is not a date, so the slashes become divisions.
        QTest::newRow("month 13") << "12/13/2024"
                                  << "number 12|symbol /|number 13|symbol /|number 2024";
        // The lexer does not check the day against the month; the dates table expects this date to
        // fail when evaluated.
        QTest::newRow("31 february stays a token") << "31/02/2024"
                                                   << "date 31/2/2024";
        // After depuis, a day and month without a year become a date with "-" for the year.
        QTest::newRow("after depuis") << "depuis 12/3"
                                      << "ident depuis|date 12/3/-";
        // The typographic apostrophe is rendered as an ASCII one.
        QTest::newRow("typographic apostrophe")
            << str(u"Jusqu\u2019au 5/6") << "ident Jusqu'au|date 5/6/-";
        // A decomposed accent stays decomposed in the rendered text.
        QTest::newRow("decomposed jusqu'a")
            << str(u"jusqu'a\u0300 5/6") << str(u"ident jusqu'a\u0300|date 5/6/-");
        // Without a word such as du or depuis before it, 12/3 is a division.
        QTest::newRow("division without context") << "x 12/3"
                                                  << "ident x|number 12|symbol /|number 3";
        // After du, a two-digit year is not a date, so the whole thing splits into numbers.
        QTest::newRow("two-digit year after du")
            << "du 12/3/24"
            << "ident du|number 12|symbol /|number 3|symbol /|number 24";
        QTest::newRow("span of days") << "du 1/5 au 8/5"
                                      << "ident du|date 1/5/-|ident au|date 8/5/-";
        // A letter glued to the date undoes the date reading.
        QTest::newRow("context then glued word") << "du 12/3a"
                                                 << "ident du|number 12|symbol /|number 3|ident a";

        // Words, currencies and symbols.
        QTest::newRow("arrow") << str(u"5 \u2192 km") << "number 5|symbol ->|ident km";
        // The ASCII arrow gives the same symbol as →.
        QTest::newRow("ascii arrow") << "5 -> km"
                                     << "number 5|symbol ->|ident km";
        QTest::newRow("times") << str(u"6 \u00D7 7") << "number 6|symbol *|number 7";
        QTest::newRow("divide") << str(u"6 \u00F7 7") << "number 6|symbol /|number 7";
        // ×, ÷ and the minus sign map to their ASCII symbols.
        QTest::newRow("minus sign") << str(u"6 \u2212 7") << "number 6|symbol -|number 7";
        // The minus sign followed by > is not an arrow, and the line is refused.
        QTest::newRow("minus sign no arrow") << str(u"6 \u2212> 7") << "none";
        QTest::newRow("all symbols") << "+-*/^()%;,"
                                     << "symbol +|symbol -|symbol *|symbol /|symbol ^|symbol (|"
                                        "symbol )|symbol %|symbol ;|symbol ,";
        QTest::newRow("degree word") << str(u"\u00B0C") << str(u"ident \u00B0C");
        // A degree sign is accepted only as part of a word, so on its own it is refused.
        QTest::newRow("lone degree") << str(u"5 \u00B0") << "none";
        QTest::newRow("aujourd'hui") << str(u"aujourd\u2019hui") << "ident aujourd'hui";
        QTest::newRow("elision") << "l'an"
                                 << "ident l'an";
        QTest::newRow("trailing apostrophe") << "l'"
                                             << "none";
        // An apostrophe inside a word must be followed by a letter.
        QTest::newRow("apostrophe before digit") << "l'2"
                                                 << "none";
        QTest::newRow("superscript") << str(u"m\u00B2") << str(u"ident m\u00B2");
        QTest::newRow("km2") << "km2"
                             << "ident km2";
        QTest::newRow("underscore word") << "_x1"
                                         << "ident _x1";
        QTest::newRow("currencies")
            << str(u"$5\u00A3\u00A5") << str(u"ident $|number 5|ident \u00A3|ident \u00A5");
        // Characters are handled as user-perceived characters, so a digit carrying an accent
        // cannot lex and the line is refused.
        QTest::newRow("digit with accent") << str(u"5\u0301") << "none";
        QTest::newRow("letter with accent")
            << str(u"e\u0301t\u00E9") << str(u"ident e\u0301t\u00E9");
        QTest::newRow("greek pi") << str(u"2\u03C0") << str(u"number 2|ident \u03C0");
        // An emoji is neither a word, a symbol nor a currency, so the line is refused.
        QTest::newRow("emoji") << str(u"5 \U0001F600") << "none";
    }
    void tokenize()
    {
        QFETCH(QString, line);
        QFETCH(QString, tokens);
        QCOMPARE(render(line), tokens);
    }

    void wordsAreFoldedOnce()
    {
        // Compared by canonical equivalence, lower-cased: a decomposed
        // "Février" matches the composed table word.
        const auto tokens = CalcLexer::tokenize(str(u"Fe\u0301vrier"));
        // Exactly one token, since the combining accent belongs to the word.
        QVERIFY(tokens && tokens->size() == 1);
        const CalcToken &t = tokens->front();
        // text keeps the input as typed; normalized composes the accent, and lowered is the
        // lower-cased normalized form.
        QCOMPARE(t.text, str(u"Fe\u0301vrier"));
        QCOMPARE(t.normalized, str(u"F\u00E9vrier"));
        QCOMPARE(t.lowered, str(u"f\u00E9vrier"));
    }

    void longLinesAreLinear()
    {
        // A 100,000-character sum lexes; so do long runs of one symbol.
        QString sum;
        // Each "12 + " adds two tokens; 20000 repeats reach 100000 characters, and the final 1
        // makes 40001 tokens.
        while (sum.size() < 100000)
            sum += QStringLiteral("12 + ");
        sum += u'1';
        const auto tokens = CalcLexer::tokenize(sum);
        QVERIFY(tokens);
        QCOMPARE(tokens->size(), 40001);
        // Each parenthesis is its own token.
        QCOMPARE(CalcLexer::tokenize(QString(10000, u'('))->size(), 10000);
        // A hundred thousand nines overflow to infinity, as in the "beyond double" row.
        QCOMPARE(CalcLexer::tokenize(QString(100000, u'9'))->front().value, HUGE_VAL);
    }
};

// Builds main around a QCoreApplication; the .moc include provides the meta-object code for this
// class.
QTEST_GUILESS_MAIN(TestCalcLexer)
#include "tst_calclexer.moc"
