/*
 * Checks the calculator's built-in functions and colour constructors by evaluating lines with
 * CalcTestSupport::run in a context fixed at noon on 1 March 2025. A function row can ask for a
 * currency-rate table holding one USD rate, which lets min and max compare € with $. Expected
 * texts are the rendered results, or "failure" when a line is refused; colours show their channels
 * and display format.
 */
#include "support/CalcTestSupport.h"

#include <QTest>

using CalcTestSupport::run;

namespace {

// Builds a QString from a UTF-16 literal so that rows can carry the euro sign.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

CalcContext context(bool withRates)
{
    // Rates dated the day before now with USD at 2.0; with them, max(3 €; 8 $) gives 4 €, so 8 $
    // counts as 4 €.
    CalcContext c = CalcTestSupport::context(QDate(2025, 3, 1), QTime(12, 0));
    if (withRates)
        c.rates =
            CurrencyRates(QStringLiteral("2025-02-28"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                          {{QStringLiteral("USD"), 2.0}});
    return c;
}

} // namespace

// The eighteen functions and the colour constructors.
class TestCalcFunctions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void functions_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("withRates");
        QTest::addColumn<QString>("expected");
        // rates defaults to false, so only rows that pass true get the rate table; values are
        // streamed as line, withRates, expected to match the columns.
        const auto row = [](const QString &line, const QString &expected, bool rates = false) {
            QTest::newRow(qPrintable(line)) << line << rates << expected;
        };
        row("sqrt(16)", "4");
        row("racine(2) ^ 2", "2");
        row("racine(-1)", "failure");
        row("sqrt(4 m)", "failure");
        row("sqrt(4; 9)", "failure");
        row("sqrt(0xFF en hex)", "failure");
        // A percentage argument is used as its fraction, so sqrt(25 %) is sqrt(0.25) = 0.5.
        row("sqrt(25 %)", "0.5");
        row("SQRT(9)", "3");
        row("abs(-3 km)", "3 km");
        row("abs(-10 %)", "0.1");
        row("abs(1; 2)", "failure");
        // floor keeps the argument's currency unit.
        row(str(u"floor(2,7 \u20AC)"), str(u"2 \u20AC"));
        row("ceil(-2,5)", "-2");
        row("ceil(#fff)", "failure");
        row("round(3,14159; 2)", "3.14");
        // A negative digit count rounds to the left of the point: 1234 rounded to −2 digits gives
        // 1200.
        row("arrondi(1234; -2)", "1200");
        row("round(2,5)", "3");
        // Halves round away from zero in both directions.
        row("round(-2,5)", "-3");
        row("round(2,5 km)", "3 km");
        row("round(5; 1 m)", "failure");
        row("round(1; 2; 3)", "failure");
        row("round(1; 400)", "nan");
        row("ln(0)", "failure");
        row("log(-5)", "failure");
        row("log(1000)", "3");
        row("ln(e)", "1");
        row("ln(1 km)", "failure");
        row("exp(0)", "1");
        row("exp(1000)", "inf");
        row("sin(pi / 2)", "1");
        // The argument is in radians, so cos(90) is not 0.
        row("cos(90)", "-0.448073616129");
        row("tan(0)", "0");
        row("sin(1 km)", "failure");
        row("min(3; 1; 2)", "1");
        row("max(3, 1, 2)", "3");
        row("min(4)", "4");
        row("max(1 km; 500 m)", "1 km");
        // The result is shown in the first argument's unit: 1 km wins in both rows but is shown as
        // 1000 m when 500 m comes first.
        row("max(500 m; 1 km)", "1000 m");
        row("min(1 km; 2 kg)", "failure");
        row("max(5; 2 km)", "failure");
        row("max(2 km; 5)", "failure");
        // Without a rate table, € and $ cannot be compared.
        row(str(u"max(5 \u20AC; 4 $)"), "failure");
        row(str(u"max(3 \u20AC; 8 $)"), str(u"4 \u20AC"), true);
        row(str(u"min(3 \u20AC; 8 $)"), str(u"3 \u20AC"), true);
        row(str(u"max(5 EUR; 4 \u20AC)"), "5 EUR");
        // With EUR first the result is shown in EUR, and with € first in €.
        row(str(u"max(4 \u20AC; 5 EUR)"), str(u"5 \u20AC"));
        row("max(0xF en hex; 3)", "failure");
        row("max(12/03/2024; 2)", "failure");
        row("abs(9:00)", "failure");
        row("min", "failure");
        row("min()", "failure");
        row("min(1;)", "failure");
        row("min(1; 2", "failure");
        row("max(1, 5) + 1", "6");
        // A comma followed by a space separates arguments; 1,5 with no space is the decimal 1.5,
        // so this is max with a single argument.
        row("max(1,5)", "1.5");
        // A function name needs parentheses around its arguments.
        row("racine 4", "failure");
    }
    void functions()
    {
        QFETCH(QString, line);
        QFETCH(bool, withRates);
        QFETCH(QString, expected);
        QCOMPARE(run(line, context(withRates)), expected);
    }

    void colors_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const auto row = [](const QString &line, const QString &expected) {
            QTest::newRow(qPrintable(line)) << line << expected;
        };
        row("rgb(255, 128, 0)", "0 color(rgb(255, 128, 0), rgb) (literal)");
        // Channels are clamped to 0–255; an alpha above 1 clamps to opaque and prints as plain
        // rgb.
        row("rgb(300, -5, 0)", "0 color(rgb(255, 0, 0), rgb) (literal)");
        row("rgba(0, 0, 0, 2)", "0 color(rgb(0, 0, 0), rgb) (literal)");
        // A semicolon separator lets 0,5 be a decimal alpha.
        row("rgba(0, 0, 0; 0,5)", "0 color(rgba(0, 0, 0, 0.5), rgb) (literal)");
        row("rgb(1, 2)", "failure");
        row("rgba(1, 2, 3)", "failure");
        row("rgb(1 m, 2, 3)", "failure");
        // Commas glued to digits read as decimal commas, so this is not three arguments.
        row("rgb(255,128,0)", "failure");
        row("rgb(255;128;0)", "0 color(rgb(255, 128, 0), rgb) (literal)");
        // A percentage is a plain fraction here: 50 % is 0.5, which rounds to channel 1.
        row("rgb(50 %, 0, 0)", "0 color(rgb(1, 0, 0), rgb) (literal)");
        // A computed argument still builds the colour but drops the (literal) tag.
        row("rgb(100 + 155, 0, 0)", "0 color(rgb(255, 0, 0), rgb)");
        row("rgb(255, 128, 0) en hex", "0 color(rgb(255, 128, 0), hex)");
        row("rgb(255, 128, 0) en hsl", "0 color(rgb(255, 128, 0), hsl)");
        row("hsl(120, 100 %, 50 %)", "0 color(rgb(0, 255, 0), hsl) (literal)");
        // The hue wraps around the circle: −120 becomes 240, which is blue.
        row("hsl(-120, 100, 50)", "0 color(rgb(0, 0, 255), hsl) (literal)");
        row("hsl(0, 0, 150)", "0 color(rgb(255, 255, 255), hsl) (literal)");
        // Hue 480 wraps to 120, green, and lightness 25 gives the darker rgb(0, 128, 0); lightness
        // 150 in the row above clamps to white.
        row("hsl(480, 100, 25)", "0 color(rgb(0, 128, 0), hsl) (literal)");
        row("hsl(30, 100, 50) en rgb", "0 color(rgb(255, 128, 0), rgb)");
        row("hsl(120, 50 %)", "failure");
        row("hsl(120 km, 50, 50)", "failure");
        // A hue that is not finite gives channels that are not numbers; they show as 0.
        row("hsl(1e400, 50, 50)", "0 color(rgb(191, 64, 0), hsl) (literal)");
        // Arithmetic on a colour fails.
        row("rgb(255, 0, 0) + 1", "failure");
        row("rgb(#fff, 0, 0)", "failure");
    }
    void colors()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Colour rows never need rates.
        QCOMPARE(run(line, context(false)), expected);
    }
};

// Builds main around a QCoreApplication; the .moc include after it provides the meta-object code
// for this class.
QTEST_GUILESS_MAIN(TestCalcFunctions)
#include "tst_calcfunctions.moc"
