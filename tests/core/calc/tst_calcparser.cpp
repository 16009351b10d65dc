/*
 * Runs the evaluating parser through QTest data tables: each row's line goes to
 * CalcTestSupport::run with a context, and run's result string is compared with the expected text,
 * which uses markers such as 'failure', 'leftover', 'none', '(literal)' and '(aggregate)'. The
 * helpers in the anonymous namespace build the shared inputs: a context at one fixed date and
 * time, that context with two exchange rates, a variable table, and a scope of two numbered lines
 * plus a three-value block. The last two slots also put time bounds on deeply nested and very long
 * inputs.
 */
#include "support/CalcTestSupport.h"

#include "core/calc/CalcLexer.h"

#include <QElapsedTimer>
#include <QTest>

using CalcTestSupport::run;

namespace {

QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

CalcContext paris()
{
    return CalcTestSupport::context(QDate(2025, 3, 1), QTime(17, 15));
}

CalcContext withRates()
{
    CalcContext c = paris();
    // USD at 1.1 and JPY at 160 against EUR: 11 USD / 1.1 = 10 EUR, and 11 dollars give 10 * 160 =
    // 1600 yens. CHF has no entry, so '1 CHF en EUR' fails.
    c.rates = CurrencyRates(QStringLiteral("2025-02-28"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                            {{QStringLiteral("USD"), 1.1}, {QStringLiteral("JPY"), 160.0}});
    return c;
}

CalcParser::Variables variables()
{
    // rent carries a unit and loyer is bare. pi and min reuse the names of a constant and a
    // function, and the rows expect the variable for the bare word (pi gives 3), while 'min(1; 2)'
    // still calls the function.
    CalcParser::Variables v;
    v.insert(QStringLiteral("rent"), CalcValue(800, CalcUnit::named(QStringLiteral("\u20AC"))));
    v.insert(QStringLiteral("loyer"), CalcValue(800));
    v.insert(QStringLiteral("pi"), CalcValue(3));
    v.insert(QStringLiteral("min"), CalcValue(7));
    return v;
}

CalcScope scope()
{
    return CalcScope::fixed(
        {{1, CalcValue(5)}, {2, CalcValue(10, CalcUnit::named(QStringLiteral("km")))}},
        {CalcValue(10), CalcValue(20), CalcValue(30)});
}

void addRows(std::initializer_list<std::pair<QString, QString>> rows)
{
    // Streams line then expected, so every table using it must declare those two columns in that
    // order. Each row is named by its own input.
    for (const auto &[line, expected] : rows)
        QTest::newRow(qPrintable(line)) << line << expected;
}

} // namespace

// The grammar and arithmetic of the evaluating parser, level by level.
class TestCalcParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arithmetic_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // 2 ^ 3 ^ 2 = 2 ^ 9 = 512, so ^ groups right; -2 ^ 2 = -4, so unary minus binds looser
        // than ^; 10 - 4 - 3 = 3 groups left. -7 mod 3 = -1 keeps the dividend's sign. 'x'
        // multiplies only as a lower-case word set off from the right operand: '3x 4' passes,
        // while '3x4' and '3 X 4' leave tokens. Signs and parentheses around a number keep it a
        // literal, and 1e308 * 10 gives inf, not a failure.
        addRows({
            {"2 + 3 * 4", "14"},
            {str(u"2 + 3 \u00D7 4"), "14"},
            {"(2 + 3) * 4", "20"},
            {"2 ^ 3 ^ 2", "512"},
            {"-2 ^ 2", "-4"},
            {"2 ^ -1", "0.5"},
            {"10 - 4 - 3", "3"},
            {"12 / 4 / 3", "1"},
            {"7 mod 3", "1"},
            {"-7 mod 3", "-1"},
            {"7 MOD 3", "1"},
            {"7,5 mod 2", "1.5"},
            {"7 mod 0", "failure"},
            {"3 x 4", "12"},
            {"3x 4", "12"},
            {"3x4", "leftover"},
            {"3 X 4", "leftover"},
            {"2 pi", "leftover"},
            {"2(3)", "leftover"},
            {"--5", "5 (literal)"},
            {"-+-5", "5 (literal)"},
            {"-5", "-5 (literal)"},
            {"(5)", "5 (literal)"},
            {"42", "42 (literal)"},
            {"1 / 0", "failure"},
            {"0 / 0", "failure"},
            {"2 * (3", "failure"},
            {"2 )", "leftover"},
            {"+", "failure"},
            {")", "failure"},
            {"* 2", "failure"},
            {"", "none"},
            {"1 000 000 + 1", "1000001"},
            {"2,5e3 / 5", "500"},
            {"1e308 * 10", "inf"},
            {"0xFF", "255"},
            {"0b1010 + 1", "11"},
            {"PI", "3.14159265359"},
            {str(u"\u03C0 * 2"), "6.28318530718"},
            {"e ^ 1", "2.71828182846"},
            {"E", "2.71828182846"},
            {"sqrt", "failure"},
            {"foo", "failure"},
            {"km", "failure"},
        });
    }
    void arithmetic()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Results compare as text, so numbers show twelve significant digits (3.14159265359);
        // exactConstants checks the full double.
        QCOMPARE(run(line, paris()), expected);
    }

    void exactConstants()
    {
        // The constants are the double nearest to pi and e.
        const auto tokens = CalcLexer::tokenize(QStringLiteral("pi * 2"));
        // conversion().number is the raw double, not the rounded text, so it must equal 2 * pi bit
        // for bit; doubling a double is exact.
        CalcParser parser(*tokens, {}, {}, paris());
        QCOMPARE(parser.conversion().number, 6.283185307179586);
    }

    void unitsAndPercentages_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // A sum keeps the left operand's unit (5 km + 300 m = 5.3 km, but 300 m + 5 km = 5300 m),
        // and a bare number takes the other side's unit. A percent on the right scales the left:
        // 200 + 10 % = 220. On the left it is a fraction, so 10 % + 5 = 5.1, and its literal holds
        // 0.15. 'de', 'of' and 'des' take the share before + applies: 10 % des 50 + 1 = 6. Unit
        // words are case-sensitive, and only currencies may precede the number.
        addRows({
            {"5 km", "5 km (literal)"},
            {"5 km + 300 m", "5.3 km"},
            {"300 m + 5 km", "5300 m"},
            {"5 + 3 km", "8 km"},
            {"5 km + 3", "8 km"},
            {"5 km + 3 kg", "failure"},
            {str(u"12 \u20AC + 10 $"), "failure"},
            {str(u"12 \u20AC + 3 EUR"), str(u"15 \u20AC")},
            {"1 km / 250 m", "4"},
            {str(u"10 \u20AC / 4"), str(u"2.5 \u20AC")},
            {str(u"10 / 4 \u20AC"), "failure"},
            {str(u"5 \u00B0C / 2 \u00B0C"), "failure"},
            {"1 km / 0 m", "failure"},
            {str(u"3 * 4 \u20AC"), str(u"12 \u20AC")},
            {str(u"4 \u20AC * 3"), str(u"12 \u20AC")},
            {"2 km * 3 km", "failure"},
            {"7 km mod 2", "1 km"},
            {"7 mod 2 km", "failure"},
            {"2 km ^ 2", "failure"},
            {"200 + 10 %", "220"},
            {"200 - 10 %", "180"},
            {str(u"80 \u20AC - 25 %"), str(u"60 \u20AC")},
            {"10 % + 5", "5.1"},
            {"200 * 15 %", "30"},
            {"15 %", "0.15 % (literal)"},
            {"-15 %", "-0.15 % (literal)"},
            {str(u"10 % de 250 \u20AC"), str(u"25 \u20AC")},
            {"10 % of 50", "5"},
            {"10 % des 50 + 1", "6"},
            {"10 % de 12/03/2024", "failure"},
            {"10 km %", "failure"},
            {"(10 km) %", "failure"},
            {"0,25 en %", "leftover"},
            {"0,25 as %", "leftover"},
            {"5 in", "5 in (literal)"},
            {"5 in + 1 cm", "5.3937007874 in"},
            {"5 metres + 1", "6 metres"},
            {"5 KM", "leftover"},
            {"(5) km", "5 km (literal)"},
            {"(2 + 3) km", "5 km"},
            {"12 mars", "date 2025-03-12 inferred (literal)"},
            {"12,5 mars", "leftover"},
            {"12 mars 2025", "date 2025-03-12 (literal)"},
            {"12 mars 25", "leftover"},
            {str(u"\u20AC 12"), str(u"12 \u20AC (literal)")},
            {str(u"12 \u20AC"), str(u"12 \u20AC (literal)")},
            {"EUR 12 + 3", "15 EUR"},
            {"$5", "5 $ (literal)"},
            {"Euros 4", "4 Euros (literal)"},
            {"km 5", "failure"},
        });
    }
    void unitsAndPercentages()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Here 'in' is a unit: 5 in + 1 cm = 5 + 1 / 2.54 = 5.3937007874 in. In the conversion
        // rows it can also act as a marker ('5 in hex').
        QCOMPARE(run(line, paris()), expected);
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // A marker (en, to, ->, the arrow, in any case) takes one target, and text after the
        // target is left over ('5 km en m en cm', '255 en hex + 1'). A bracketed conversion used
        // in arithmetic fails. Radix targets need a plain integer, yet 50 % en dec gives 0.5. The
        // 13-digit value sent to utc comes back divided by 1000. Colours carry a number part of 0,
        // drop a leading minus and refuse arithmetic. 12:30 converts as 12 * 60 + 30 = 750 min.
        addRows({
            {"5 km en m", "5000 m"},
            {"5 km en metres", "5000 metres"},
            {str(u"5 km \u2192 mi"), "3.10685596119 mi"},
            {"5 km + 300 m en miles", "3.29326731886 miles"},
            {str(u"100 \u00B0C en \u00B0F"), str(u"212 \u00B0F")},
            {"5 km en kg", "failure"},
            {"5 en m", "failure"},
            {"5 km en m en cm", "leftover"},
            {"5 km EN m", "5000 m"},
            {"5 in cm", "failure"},
            {"5 in hex", "5 radix(16)"},
            {"255 en hex", "255 radix(16)"},
            {"255 en HEXA", "255 radix(16)"},
            {"-10 en bin", "-10 radix(2)"},
            {"8 to oct", "8 radix(8)"},
            {"0xFF en dec", "255"},
            {"255 en decimal", "255"},
            {"2.5 en hex", "failure"},
            {"5 km en hex", "failure"},
            {"15 % en hex", "failure"},
            {"50 % en dec", "0.5"},
            {"1700000000 en date", "1700000000 date(local)"},
            {"1700000000000 en utc", "1700000000 date(utc)"},
            {"-1700000000000 en utc", "-1700000000 date(utc)"},
            {"255 en rgb", "failure"},
            {"5 en km2", "leftover"},
            {"#ff8000 en hsl", "0 color(rgb(255, 128, 0), hsl)"},
            {"#ff8000 en RGB", "0 color(rgb(255, 128, 0), rgb)"},
            {"#ff8000 -> hexadecimal", "0 color(rgb(255, 128, 0), hex)"},
            {"#ff8000", "0 color(rgb(255, 128, 0), hex) (literal)"},
            {"#ff8000 + 1", "failure"},
            {"#ff8000 * 2", "failure"},
            {"-#ff8000", "0 color(rgb(255, 128, 0), hex) (literal)"},
            {"#fff en date", "failure"},
            {"#fff en unix", "leftover"},
            {"255 en hex + 1", "leftover"},
            {"(255 en hex) + 1", "failure"},
            {"9h to min", "540 min"},
            {"12:30 to min", "750 min"},
            {"12:30 en h", "12.5 h"},
            {"12:30 en unix", "leftover"},
            {"12:30 en hex", "failure"},
        });
    }
    void conversions()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(run(line, paris()), expected);
    }

    void variablesAndReferences_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Names match in any case (Rent, AVG). 'ligne N', 'Ligne N' and 'lineN' read a numbered
        // line, with or without a blank. Missing, zero, fractional or 20-digit indexes fail, and
        // words that only start like the keyword (lignes, linear) are not references. Results
        // built on an aggregate word keep the '(aggregate)' marker through arithmetic and radix
        // conversion.
        addRows({
            {"rent * 12", str(u"9600 \u20AC")},
            {"Rent * 12", str(u"9600 \u20AC")},
            {"loyer", "800"},
            {"pi", "3"},
            {"min", "7"},
            {"min(1; 2)", "1"},
            {"ligne 2 * 3", "30 km"},
            {"Ligne 2", "10 km"},
            {"line2", "10 km"},
            {"ligne1 + ligne 2", "15 km"},
            {"ligne 9", "failure"},
            {"ligne0", "failure"},
            {"ligne 0", "failure"},
            {"ligne 2,5", "failure"},
            {"ligne", "failure"},
            {"lignes", "failure"},
            {"linear", "failure"},
            {"ligne 99999999999999999999", "failure"},
            {"ligne99999999999999999999", "failure"},
            {"total", "60 (aggregate)"},
            {"somme + 1", "61 (aggregate)"},
            {"moyenne", "20 (aggregate)"},
            {"AVG * 2", "40 (aggregate)"},
            {"mean en hex", "20 radix(16) (aggregate)"},
        });
    }
    void variablesAndReferences()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Unlike the other single-table slots, run also gets the variable table and the two-line
        // scope here.
        QCOMPARE(run(line, paris(), variables(), scope()), expected);
    }

    void xIsAnOperatorOnlyWithoutVariableX()
    {
        // With a variable x defined, the word becomes a name: '3 x 4' leaves tokens, and 'X * 4'
        // reads x case-insensitively as 2 * 4 = 8. Without the table, '3 x 4' multiplies again.
        CalcParser::Variables v;
        v.insert(QStringLiteral("x"), CalcValue(2));
        QCOMPARE(run(QStringLiteral("3 x 4"), paris(), v), QStringLiteral("leftover"));
        QCOMPARE(run(QStringLiteral("x * 4"), paris(), v), QStringLiteral("8"));
        QCOMPARE(run(QStringLiteral("X * 4"), paris(), v), QStringLiteral("8"));
        QCOMPARE(run(QStringLiteral("3 x 4"), paris()), QStringLiteral("12"));
    }

    void aggregates_data()
    {
        QTest::addColumn<QList<CalcValue>>("block");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const auto km = CalcUnit::named(QStringLiteral("km"));
        const auto m = CalcUnit::named(QStringLiteral("m"));
        const auto kg = CalcUnit::named(QStringLiteral("kg"));
        // Each row brings its own block and no numbered lines. 10 km + 500 m = 10.5 km in the
        // first value's unit, and the mean of 1 km and 1000 m is 1 km. An empty block, or km mixed
        // with kg, fails.
        QTest::newRow("empty block") << QList<CalcValue>{} << "total"
                                     << "failure";
        QTest::newRow("one value") << QList<CalcValue>{CalcValue(7)} << "moyenne"
                                   << "7 (aggregate)";
        QTest::newRow("units convert to the first")
            << QList<CalcValue>{CalcValue(10, km), CalcValue(500, m)} << "total"
            << "10.5 km (aggregate)";
        QTest::newRow("average keeps the unit")
            << QList<CalcValue>{CalcValue(1, km), CalcValue(1000, m)} << "average"
            << "1 km (aggregate)";
        QTest::newRow("incompatible units")
            << QList<CalcValue>{CalcValue(1, km), CalcValue(2, kg)} << "sum"
            << "failure";
        QTest::newRow("percent adds to the sum") << QList<CalcValue>{CalcValue(100),
                                                                     [] {
                                                                         // The percent flag is set after construction, inside
                                                                         // a lambda called on the spot. 0.1 means 10 %, so
                                                                         // the sum of 100 grows to 110.
                                                                         CalcValue p(0.1);
                                                                         p.isPercent = true;
                                                                         return p;
                                                                     }()}
                                                 << "total"
                                                 << "110 (aggregate)";
    }
    void aggregates()
    {
        QFETCH(QList<CalcValue>, block);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(run(line, paris(), {}, CalcScope::fixed({}, block)), expected);
    }

    void rates_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // With rates loaded, currencies mix: 12 € + 11 $ = 12 + 11 / 1.1 = 22 €, and 10 € / 11 $ =
        // 10 / 10 = 1 with no unit. Under paris() alone, the same sum fails in
        // unitsAndPercentages.
        addRows({
            {str(u"12 \u20AC + 11 $"), str(u"22 \u20AC")},
            {"11 USD en EUR", "10 EUR"},
            {"11 dollars en yens", "1600 yens"},
            {str(u"\u00A5 160 en \u20AC"), str(u"1 \u20AC")},
            {"1 CHF en EUR", "failure"},
            {str(u"10 \u20AC / 11 $"), "1"},
            {"5 EUR en EUR", "5 EUR"},
        });
    }
    void rates()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(run(line, withRates()), expected);
    }

    void nestingIsCapped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // nested(d) wraps '1' in d pairs of parentheses. 200 levels must parse and 300 must fail,
        // so the depth limit lies in between. 200 signs must also pass, 300 right-nested powers or
        // nested calls must fail, and 10000 unmatched openers or signs must be refused.
        const auto nested = [](int depth) {
            return QString(depth, u'(') + u'1' + QString(depth, u')');
        };
        QTest::newRow("200 parentheses") << nested(200) << "1 (literal)";
        QTest::newRow("300 parentheses") << nested(300) << "failure";
        QTest::newRow("10000 open parentheses") << QString(10000, u'(') << "failure";
        QTest::newRow("10000 minus signs") << QString(10000, u'-') << "failure";
        QTest::newRow("10000 minus signs and 1") << QString(10000, u'-') + u'1' << "failure";
        QTest::newRow("200 signs") << QString(200, u'-') + u'1' << "1 (literal)";
        QString powers;
        for (int i = 0; i < 300; ++i)
            powers += QStringLiteral("1^");
        QTest::newRow("300 powers") << powers + u'1' << "failure";
        QString calls;
        for (int i = 0; i < 300; ++i)
            calls += QStringLiteral("abs(");
        QTest::newRow("300 calls") << calls + u'1' + QString(300, u')') << "failure";
    }
    void nestingIsCapped()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(run(line, paris()), expected);
        // Every row must also finish within one second, so a refusal reached only after slow work
        // still breaks the test.
        QVERIFY(timer.elapsed() < 1000);
    }

    void longLineIsLinear()
    {
        // A 100,000-character sum still computes, in linear time.
        QString sum;
        // Each 13-character chunk adds 1 km + 2 m = 1.002 km. The loop ends at 7693 chunks (100009
        // characters), so the expected text is 7708.386 km in the twelve-digit 'g' form.
        int terms = 0;
        while (sum.size() < 100000) {
            sum += QStringLiteral("1 km + 2 m + ");
            ++terms;
        }
        sum += QStringLiteral("0 m");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(run(sum, paris()),
                 QString::number(terms * 1.002, 'g', 12) + QStringLiteral(" km"));
        QVERIFY(timer.elapsed() < 2000);

        // Words with slashed numbers, repeated to 100000 characters, must fail within the same
        // two-second bound.
        QString words;
        while (words.size() < 100000)
            words += QStringLiteral("du 1/2 au ");
        timer.restart();
        QCOMPARE(run(words, paris()), QStringLiteral("failure"));
        QVERIFY(timer.elapsed() < 2000);
    }
};

// Creates a QCoreApplication, not a GUI application, and runs every slot.
QTEST_GUILESS_MAIN(TestCalcParser)
#include "tst_calcparser.moc"
