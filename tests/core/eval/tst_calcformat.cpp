/*
 * Checks that CalcEngine turns calculator values into display text and copy text for the en_US and
 * fr_FR locales in a given time zone. It also runs a randomized comparison of CalcLineForms'
 * hand-written line matchers against the reference patterns. texts_data builds each value with the
 * helpers in the anonymous namespace and lists four expected strings per row. texts fetches a row,
 * builds the zone and compares format and copyText for each locale. lineFormsAgreeWithPatterns
 * takes fixed edge-case lines plus 40000 random lines built from atoms, and requires that both
 * matchers accept the same lines and report the same name and expression spans.
 */
#include "core/eval/CalcEngine.h"
#include "core/eval/CalcLineForms.h"
#include "reference/CalcLineFormPatterns.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

// Wraps a UTF-16 literal in a QString; rows use it for non-ASCII text such as the narrow no-break
// space and characters outside the BMP.
QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// A value with a number and, when a name is given, a unit from CalcUnit::named; a null name passes
// std::nullopt, so the value has no unit.
CalcValue plain(double n, const char *unit = nullptr)
{
    return CalcValue(n, unit ? CalcUnit::named(QString::fromUtf8(unit)) : std::nullopt);
}

// A unitless value whose text comes from the given presentation: radix, Unix date or colour in the
// rows below.
CalcValue withPresentation(double n, CalcPresentation p)
{
    return CalcValue(n, std::nullopt, p);
}

CalcValue clockStyled(double hours)
{
    CalcValue v(hours, CalcUnit::named(QStringLiteral("h")));
    v.clockStyle = true;
    return v;
}

// A bare number tagged as a date, clock time or date-time; the rows pass seconds since midnight
// for clock times and an instant from startOf for dates.
CalcValue temporal(double number, CalcValue::Temporal kind)
{
    CalcValue v(number);
    v.temporal = kind;
    return v;
}

// The instant at which the day starts in the named zone; the optional from startOfDay is
// dereferenced directly, so the rows use only ordinary days.
double startOf(QDate day, const char *zone)
{
    return *CalcCalendar(QTimeZone(zone)).startOfDay(day);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry CalcValue through data rows.
Q_DECLARE_METATYPE(CalcValue)

class TestCalcFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a value, the zone used to render it, and then the display and copy texts for
    // en_US and fr_FR, in the order texts() fetches them.
    void texts_data()
    {
        QTest::addColumn<CalcValue>("value");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("displayEn");
        QTest::addColumn<QString>("copyEn");
        QTest::addColumn<QString>("displayFr");
        QTest::addColumn<QString>("copyFr");
        // The narrow no-break space that the en_US clock rows expect between the time and AM or
        // PM.
        const QString nnbsp = u16(u"\u202f");
        // Display text groups digits, with a comma in English and a narrow no-break space in
        // French, while copy text stays ungrouped but keeps the locale's decimal mark.
        QTest::newRow("plain") << plain(1234.5) << "UTC"
                               << "1,234.5"
                               << "1234.5" << u16(u"1\u202f234,5") << "1234,5";
        // The unit appears in display text only; copy text is the bare number.
        QTest::newRow("unit shown, not copied") << plain(12000, "km") << "UTC"
                                                << "12,000 km"
                                                << "12000" << u16(u"12\u202f000 km") << "12000";
        // -0.0 renders with no sign in both forms and both locales.
        QTest::newRow("negative zero") << plain(-0.0) << "UTC"
                                       << "0"
                                       << "0"
                                       << "0"
                                       << "0";
        // Radix presentation writes a whole number with a 0x prefix and upper-case digits,
        // identically in every column.
        QTest::newRow("base 16") << withPresentation(255, CalcPresentation::radix(16)) << "UTC"
                                 << "0xFF"
                                 << "0xFF"
                                 << "0xFF"
                                 << "0xFF";
        // A fraction under radix 16 falls back to decimal text with the locale's decimal mark, so
        // 2.5 becomes 2,5 in French.
        QTest::newRow("base 16, not whole")
            << withPresentation(2.5, CalcPresentation::radix(16)) << "UTC"
            << "2.5"
            << "2.5"
            << "2,5"
            << "2,5";
        // The UTC date form ignores the Paris zone passed in and appends UTC; 0 is the Unix epoch.
        QTest::newRow("unix date, UTC")
            << withPresentation(0, CalcPresentation::date(true)) << "Europe/Paris"
            << "1970-01-01 00:00:00 UTC"
            << "1970-01-01 00:00:00 UTC"
            << "1970-01-01 00:00:00 UTC"
            << "1970-01-01 00:00:00 UTC";
        // The local form uses the row's zone: the epoch in Paris is 01:00, one hour ahead of UTC,
        // and has no suffix.
        QTest::newRow("unix date, local")
            << withPresentation(0, CalcPresentation::date(false)) << "Europe/Paris"
            << "1970-01-01 01:00:00"
            << "1970-01-01 01:00:00"
            << "1970-01-01 01:00:00"
            << "1970-01-01 01:00:00";
        // A number too large to be a calendar instant falls back to scientific text, the same in
        // every column.
        QTest::newRow("unix date beyond the calendar")
            << withPresentation(1e300, CalcPresentation::date(true)) << "UTC"
            << "1E300"
            << "1E300"
            << "1E300"
            << "1E300";
        // With max 255 and min 0, lightness is 50% and saturation 100%, and hue 60 × 128/255 ≈
        // 30.1 shows as 30; the number passed beside it is 0, so the text comes from the colour
        // alone.
        const CalcRgba orange{255, 128, 0, 1};
        // Colour texts do not depend on the locale and are the same for display and copy.
        QTest::newRow("hex colour")
            << withPresentation(0, CalcPresentation::color(orange, CalcColorStyle::hex)) << "UTC"
            << "#FF8000"
            << "#FF8000"
            << "#FF8000"
            << "#FF8000";
        QTest::newRow("rgb colour")
            << withPresentation(0, CalcPresentation::color(orange, CalcColorStyle::rgb)) << "UTC"
            << "rgb(255, 128, 0)"
            << "rgb(255, 128, 0)"
            << "rgb(255, 128, 0)"
            << "rgb(255, 128, 0)";
        QTest::newRow("hsl colour")
            << withPresentation(0, CalcPresentation::color(orange, CalcColorStyle::hsl)) << "UTC"
            << "hsl(30, 100%, 50%)"
            << "hsl(30, 100%, 50%)"
            << "hsl(30, 100%, 50%)"
            << "hsl(30, 100%, 50%)";
        // 1.5 h is 90 minutes: English writes 1h 30m, French 1 h 30 with the minutes as a bare
        // number.
        QTest::newRow("clock duration 1.5 h") << clockStyled(1.5) << "UTC"
                                              << "1h 30m"
                                              << "1h 30m"
                                              << "1 h 30"
                                              << "1 h 30";
        // 65/60 h is 1 h 5 min; French pads the minutes to 05, English does not.
        QTest::newRow("clock duration 1 h 05") << clockStyled(65.0 / 60) << "UTC"
                                               << "1h 5m"
                                               << "1h 5m"
                                               << "1 h 05"
                                               << "1 h 05";
        // Whole hours drop the minute part.
        QTest::newRow("clock duration 2 h") << clockStyled(2) << "UTC"
                                            << "2h"
                                            << "2h"
                                            << "2 h"
                                            << "2 h";
        // Under an hour only minutes show; 30 s is half a minute and rounds up to 1m, while 29 s
        // in the next row rounds down to 0m.
        QTest::newRow("clock duration 30 s") << clockStyled(30.0 / 3600) << "UTC"
                                             << "1m"
                                             << "1m"
                                             << "1 min"
                                             << "1 min";
        QTest::newRow("clock duration 29 s") << clockStyled(29.0 / 3600) << "UTC"
                                             << "0m"
                                             << "0m"
                                             << "0 min"
                                             << "0 min";
        // -20 s rounds to zero and loses its sign, while -90 s, that is -1.5 min, rounds away from
        // zero to -2m in the next row.
        QTest::newRow("clock duration -20 s") << clockStyled(-20.0 / 3600) << "UTC"
                                              << "0m"
                                              << "0m"
                                              << "0 min"
                                              << "0 min";
        QTest::newRow("clock duration -90 s") << clockStyled(-90.0 / 3600) << "UTC"
                                              << "-2m"
                                              << "-2m"
                                              << "-2 min"
                                              << "-2 min";
        // 8.5e300 h cannot be held as a 64-bit count of minutes, so the text falls back to
        // scientific notation with the unit h and, in French, the decimal comma.
        QTest::newRow("clock duration beyond 64-bit minutes") << clockStyled(8.5e300) << "UTC"
                                                              << "8.5E300 h"
                                                              << "8.5E300 h"
                                                              << "8,5E300 h"
                                                              << "8,5E300 h";
        // The value is the start of the day in the row's zone, so the text has weekday, month, day
        // and year but no time.
        QTest::newRow("date") << temporal(startOf(QDate(2025, 3, 12), "Europe/Paris"),
                                          CalcValue::Temporal::date)
                              << "Europe/Paris"
                              << "Wed, Mar 12, 2025"
                              << "Wed, Mar 12, 2025"
                              << "mer. 12 mars 2025"
                              << "mer. 12 mars 2025";
        // 14:30:59 shows as 14:30, so seconds are dropped rather than rounded into the minute;
        // English uses a 12-hour clock, French a 24-hour one.
        QTest::newRow("clock time")
            << temporal(14 * 3600 + 30 * 60 + 59, CalcValue::Temporal::clock) << "Europe/Paris"
            << "2:30" + nnbsp + "PM"
            << "2:30" + nnbsp + "PM"
            << "14:30"
            << "14:30";
        // 86400 s, a full day, wraps to midnight.
        QTest::newRow("clock at 24:00") << temporal(86400, CalcValue::Temporal::clock) << "UTC"
                                        << "12:00" + nnbsp + "AM"
                                        << "12:00" + nnbsp + "AM"
                                        << "00:00"
                                        << "00:00";
        // A clock value too large to convert falls back to scientific text.
        QTest::newRow("clock beyond 64-bit minutes")
            << temporal(1e300, CalcValue::Temporal::clock) << "UTC"
            << "1E300"
            << "1E300"
            << "1E300"
            << "1E300";
        // The zone's newer rules (no summer time since 2022) come from Qt; ICU's
        // older data would say 15:30.
        QTest::newRow("date-time where the rules changed")
            << temporal(startOf(QDate(2024, 6, 1), "America/Mexico_City") + 14.5 * 3600,
                        CalcValue::Temporal::dateTime)
            << "America/Mexico_City"
            << "Sat, Jun 1, 2024, 2:30" + nnbsp + "PM"
            << "Sat, Jun 1, 2024, 2:30" + nnbsp + "PM"
            << "sam. 1 juin 2024, 14:30"
            << "sam. 1 juin 2024, 14:30";
        // A date far outside any calendar year falls back to the signed scientific number.
        QTest::newRow("date beyond the calendar")
            << temporal(-1e300, CalcValue::Temporal::date) << "UTC"
            << "-1E300"
            << "-1E300"
            << "-1E300"
            << "-1E300";
    }
    // Checks each row four times: format must give the display text and copyText the copy text,
    // each for en_US and fr_FR in the row's zone.
    void texts()
    {
        QFETCH(CalcValue, value);
        QFETCH(QString, zone);
        QFETCH(QString, displayEn);
        QFETCH(QString, copyEn);
        QFETCH(QString, displayFr);
        QFETCH(QString, copyFr);
        // QTimeZone takes the zone id as bytes, hence toUtf8.
        const QTimeZone tz(zone.toUtf8());
        QCOMPARE(CalcEngine::format(value, QStringLiteral("en_US"), tz), displayEn);
        QCOMPARE(CalcEngine::copyText(value, QStringLiteral("en_US"), tz), copyEn);
        QCOMPARE(CalcEngine::format(value, QStringLiteral("fr_FR"), tz), displayFr);
        QCOMPARE(CalcEngine::copyText(value, QStringLiteral("fr_FR"), tz), copyFr);
    }

    // For every line, CalcLineForms::matchAssignment and matchLabel must agree with the reference
    // patterns on whether the line matches. When it does, they must also agree on the start and
    // end of capture group 1, the name, and group 2, the expression.
    void lineFormsAgreeWithPatterns()
    {
        // Hand-picked cases: blanks and vertical tabs around the sign, a doubled sign, names
        // starting with a digit or a non-ASCII letter, and names of 40 and 41 letters. They also
        // include a mathematical letter outside the BMP, an Arabic-Indic digit in a name and a
        // trailing no-break space.
        QList<QString> lines = {"x = 3",
                                " total_2 =4 ",
                                "x == 3",
                                "x =",
                                "x = ",
                                "x =\v",
                                "x = \v",
                                "x = 3\v4",
                                "x =\v 3",
                                "=3",
                                "1x = 2",
                                u16(u"é = 1"),
                                "Prix : 12 * 3",
                                "12:30",
                                ": 3",
                                "a:",
                                "a: ",
                                "a:\v",
                                "a=b:c",
                                QString(40, u'a') + ": 1",
                                QString(41, u'a') + ": 1",
                                u16(u"\U0001D400 = 2"),
                                u16(u"x\u0663 = 2"),
                                "x = 2 \u00a0"};
        // Fragments for random lines, including NEL, the line separator, form feed, a no-break
        // space and an unpaired high surrogate, so the matchers meet characters that might count
        // as blanks or line ends.
        static const QList<QString> atoms = {" ",
                                             "\t",
                                             "=",
                                             "==",
                                             ":",
                                             "x",
                                             "_",
                                             "1",
                                             "é",
                                             "a b",
                                             "+",
                                             "\v",
                                             "\f",
                                             "(",
                                             "3",
                                             "=:",
                                             u16(u"\u0085"),
                                             u16(u"\u00a0"),
                                             u16(u"\u2028"),
                                             u16(u"\U0001D400"),
                                             u16(u"\u0663"),
                                             QString(QChar(0xD800)),
                                             "aaaaaaaaaaaaaaaaaaaa"};
        // A fixed seed gives the same random lines on every run, so a failure can be reproduced.
        QRandomGenerator rng(31337);
        for (int i = 0; i < 40000; ++i) {
            QString s;
            // bounded(9) yields 0 to 8, so a random line joins up to eight atoms and may be empty.
            const int n = int(rng.bounded(9));
            for (int k = 0; k < n; ++k)
                s += atoms[rng.bounded(int(atoms.size()))];
            lines << s;
        }
        for (const QString &line : std::as_const(lines)) {
            // Builds the failure message with the line percent-encoded as UTF-8, so blanks and
            // control characters are visible in the output.
            const auto why = [&](const char *what) {
                return qPrintable(QStringLiteral("%1 differs on %2")
                                      .arg(QLatin1StringView(what),
                                           QString::fromLatin1(line.toUtf8().toPercentEncoding())));
            };
            // Each line is tried against the assignment form and then the label form.
            for (bool label : {false, true}) {
                const auto reference =
                    (label ? CalcLineFormPatterns::label() : CalcLineFormPatterns::assignment())
                        .firstMatch(line);
                const auto fast =
                    label ? CalcLineForms::matchLabel(line) : CalcLineForms::matchAssignment(line);
                // The two sides must first agree on whether the line matches at all.
                if (fast.has_value() != reference.has_value())
                    QFAIL(why(label ? "label" : "assignment"));
                // Reaching this test means both sides matched, so reference can be read; offsets
                // are positions in line, with group 1 as the name and group 2 as the expression.
                if (fast &&
                    (fast->nameStart != reference->start(1) || fast->nameEnd != reference->end(1) ||
                     fast->exprStart != reference->start(2) || fast->exprEnd != reference->end(2)))
                    QFAIL(why(label ? "label groups" : "assignment groups"));
            }
        }
    }
};

// Generates main for the test object without creating an application object.
QTEST_APPLESS_MAIN(TestCalcFormat)
#include "tst_calcformat.moc"
