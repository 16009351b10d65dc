/*
 * Checks the presentation helpers directly, without the parser. CalcDate turns date texts into
 * Unix seconds and seconds back into text, CalcColor parses hex colour literals and prints hex,
 * rgb and hsl texts, CalcRadix prints integers in other bases, and CalcConvert maps a target word
 * to a kind with its detail. Each pair of slots is a data table plus a body that calls one helper
 * and checks its optional result. NaN or an empty string in the expected column means the helper
 * must return nothing.
 */
#include "core/calc/CalcColor.h"
#include "core/calc/CalcConvert.h"
#include "core/calc/CalcDate.h"
#include "core/calc/CalcRadix.h"

#include <QTest>

#include <cmath>
#include <limits>

// Registers CalcRgba with the meta-type system, which QTest::addColumn and QFETCH need for a
// custom column type.
Q_DECLARE_METATYPE(CalcRgba)

namespace {
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}
} // namespace

// Unix-time texts, colour literals and texts, number bases, conversion words.
class TestCalcPresentation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<double>("expected"); // NaN: none
        const double none = std::nan("");
        // An offset or Z in the text overrides the zone argument, which applies only without one.
        // Worked from the epoch: +01:00 gives -3600, -01:30 gives 5400, +15:00 and -18:00 are
        // still taken (-54000, 64800), and minutes up to 99 count, so +00:99 is -99 * 60 = -5940.
        // The impossible +99:00 falls back to Europe/Paris, which gives -3600. A blank before Z or
        // an offset, a two-digit year, a trailing line break or letter, or an impossible day or
        // time yields nothing.
        QTest::newRow("date in utc") << "2024-02-29"
                                     << "UTC" << 1709164800.0;
        QTest::newRow("date in paris") << "2024-02-29"
                                       << "Europe/Paris" << 1709164800.0 - 3600;
        QTest::newRow("one-digit parts") << "2024-2-5 9:07"
                                         << "UTC" << 1707124020.0;
        QTest::newRow("T and colon offset") << "2024-02-29T10:00:00+01:00"
                                            << "UTC" << 1709197200.0;
        QTest::newRow("offset without colon") << "2024-02-29 10:00+0100"
                                              << "Asia/Tokyo" << 1709197200.0;
        QTest::newRow("blank before zone") << "2024-02-29 10:00 Z"
                                           << "UTC" << none;
        QTest::newRow("two-digit year") << "24-02-29"
                                        << "UTC" << none;
        QTest::newRow("epoch Z") << "1970-01-01Z"
                                 << "Europe/Paris" << 0.0;
        QTest::newRow("blank before offset") << "1970-01-01 00:00 +01:00"
                                             << "UTC" << none;
        QTest::newRow("offset") << "1970-01-01 00:00+01:00"
                                << "UTC" << -3600.0;
        QTest::newRow("negative offset") << "1970-01-01 00:00-01:30"
                                         << "UTC" << 5400.0;
        QTest::newRow("offset beyond 14 h") << "1970-01-01T00:00+15:00"
                                            << "UTC" << -54000.0;
        QTest::newRow("offset 18 h") << "1970-01-01T00:00-18:00"
                                     << "UTC" << 64800.0;
        QTest::newRow("impossible offset falls back") << "1970-01-01T00:00+99:00"
                                                      << "Europe/Paris" << -3600.0;
        QTest::newRow("minutes 99 still an offset") << "1970-01-01T00:00+00:99"
                                                    << "UTC" << -5940.0;
        QTest::newRow("blanks trimmed") << str(u" \u00A02024-02-29\t") << "UTC" << 1709164800.0;
        QTest::newRow("line break not trimmed") << "2024-02-29\n"
                                                << "UTC" << none;
        QTest::newRow("seconds") << "1970-01-01 00:01:02Z"
                                 << "UTC" << 62.0;
        QTest::newRow("month 13") << "2024-13-01"
                                  << "UTC" << none;
        QTest::newRow("month 0") << "2024-00-10"
                                 << "UTC" << none;
        QTest::newRow("29 feb of 2023") << "2023-02-29"
                                        << "UTC" << none;
        QTest::newRow("31 april") << "2024-04-31"
                                  << "UTC" << none;
        QTest::newRow("hour 24") << "2024-01-01 24:00"
                                 << "UTC" << none;
        QTest::newRow("minute 60") << "2024-01-01 10:60"
                                   << "UTC" << none;
        QTest::newRow("second 60") << "2024-01-01 10:00:60"
                                   << "UTC" << none;
        QTest::newRow("arabic-indic year")
            << str(u"\u0662\u0660\u0662\u0664-01-01") << "UTC" << none;
        // Non-ASCII digits in the offset do not void the date. The offset is dropped and the UTC
        // argument applies, giving 0.
        QTest::newRow("arabic-indic offset falls back")
            << str(u"1970-01-01T00:00+\u0660\u0661:00") << "UTC" << 0.0;
        // Wall-clock readings on the days Paris changes its clocks.
        QTest::newRow("spring gap moves forward") << "2024-03-31 02:30"
                                                  << "Europe/Paris" << 1711848600.0;
        QTest::newRow("repeated hour takes first") << "2024-10-27 02:30"
                                                   << "Europe/Paris" << 1729989000.0;
        QTest::newRow("trailing text") << "2024-02-29x"
                                       << "UTC" << none;
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, zone);
        QFETCH(double, expected);
        const auto parsed = CalcDate::parse(text, QTimeZone(zone.toUtf8()));
        // NaN cannot be compared, so isnan chooses the branch. An unexpected parse is printed as
        // whole seconds in the failure message.
        if (std::isnan(expected)) {
            QVERIFY2(!parsed, qPrintable(QString::number(parsed.value_or(0), 'f', 0)));
        } else {
            QVERIFY(parsed);
            QCOMPARE(*parsed, expected);
        }
    }

    void unixExpression_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // NaN: none
        const double none = std::nan("");
        // A date text, then a marker (to, ->, vers, in or en, in any case), then unix, with any
        // run of blanks or tabs between. A missing marker, 'as', or the typographic arrow that
        // parser conversions accept gives nothing, as does a text that is not a date.
        QTest::newRow("to") << "2024-03-01 12:30 to unix" << 1709296200.0;
        QTest::newRow("arrow, capitals") << "2024-03-01T12:30Z -> UNIX" << 1709296200.0;
        QTest::newRow("vers") << "2024-03-01 12:30 vers unix" << 1709296200.0;
        QTest::newRow("in Unix") << "2024-01-01 in Unix" << 1704067200.0;
        QTest::newRow("EN") << "2024-01-01\tEN  unix" << 1704067200.0;
        QTest::newRow("two words") << "2024-01-01 unix" << none;
        QTest::newRow("other marker") << "2024-01-01 as unix" << none;
        QTest::newRow("not a date") << "demain en unix" << none;
        QTest::newRow("typographic arrow") << str(u"2024-01-01 \u2192 unix") << none;
    }
    void unixExpression()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // CalcDate::utc() is the zone, so '12:30' without an offset gives the same seconds as
        // '12:30Z'.
        const auto parsed = CalcDate::unixExpression(text, CalcDate::utc());
        if (std::isnan(expected)) {
            QVERIFY(!parsed);
        } else {
            QVERIFY(parsed);
            QCOMPARE(*parsed, expected);
        }
    }

    void dateText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("expected"); // empty: none
        // The utc flag appends ' UTC' and ignores the zone, so the epoch shows 00:00:00 even with
        // Europe/Paris. Without the flag, the zone shifts the clock, and UTC+01:00 shows 01:00:00.
        // Fractions go toward negative infinity: 1.9 shows second 1, and -0.5 the last second
        // before the epoch. Infinite, NaN and out-of-calendar values give nothing, while
        // 253402300800 prints a five-digit year.
        QTest::newRow("epoch utc") << 0.0 << true << "Europe/Paris"
                                   << "1970-01-01 00:00:00 UTC";
        QTest::newRow("epoch +01:00") << 0.0 << false << "UTC+01:00"
                                      << "1970-01-01 01:00:00";
        QTest::newRow("before epoch") << -1.0 << true << "UTC"
                                      << "1969-12-31 23:59:59 UTC";
        QTest::newRow("fraction dropped") << 1.9 << true << "UTC"
                                          << "1970-01-01 00:00:01 UTC";
        QTest::newRow("negative fraction") << -0.5 << true << "UTC"
                                           << "1969-12-31 23:59:59 UTC";
        QTest::newRow("paris summer") << 1719835200.0 << false << "Europe/Paris"
                                      << "2024-07-01 14:00:00";
        QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << true << "UTC"
                                    << "";
        QTest::newRow("nan") << std::nan("") << false << "UTC"
                             << "";
        QTest::newRow("beyond the calendar") << 1e300 << true << "UTC"
                                             << "";
        QTest::newRow("five-digit year") << 253402300800.0 << true << "UTC"
                                         << "10000-01-01 00:00:00 UTC";
    }
    void dateText()
    {
        QFETCH(double, seconds);
        QFETCH(bool, utc);
        QFETCH(QString, zone);
        QFETCH(QString, expected);
        const auto text = CalcDate::text(seconds, utc, QTimeZone(zone.toUtf8()));
        if (expected.isEmpty())
            QVERIFY(!text);
        else
            QCOMPARE(text.value_or(QStringLiteral("<none>")), expected);
    }

    void colorParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<CalcRgba>("rgba");
        // Three digits each double: f becomes 0xFF = 255 and 8 becomes 0x88 = 136. Eight digits
        // add alpha as a byte over 255 (0x80 gives 128 / 255.0); without them alpha is 1. Four or
        // five digits, a missing or lone hash, non-hex letters and full-width digits are refused,
        // while surrounding blanks and tabs are trimmed.
        QTest::newRow("six") << "#FF8000" << true << CalcRgba{255, 128, 0, 1};
        QTest::newRow("three") << "#f80" << true << CalcRgba{255, 136, 0, 1};
        QTest::newRow("three capitals") << "#ABC" << true << CalcRgba{170, 187, 204, 1};
        QTest::newRow("three lower") << "#abc" << true << CalcRgba{170, 187, 204, 1};
        QTest::newRow("eight") << "#00000080" << true << CalcRgba{0, 0, 0, 128 / 255.0};
        QTest::newRow("blanks") << " #fff\t" << true << CalcRgba{255, 255, 255, 1};
        QTest::newRow("four") << "#abcd" << false << CalcRgba{};
        QTest::newRow("five") << "#12345" << false << CalcRgba{};
        QTest::newRow("no hash") << "fff" << false << CalcRgba{};
        QTest::newRow("lone hash") << "#" << false << CalcRgba{};
        QTest::newRow("not hex") << "#ffg" << false << CalcRgba{};
        QTest::newRow("full-width digits") << str(u"#\uFF11\uFF12\uFF13") << false << CalcRgba{};
    }
    void colorParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(CalcRgba, rgba);
        const auto parsed = CalcColor::parse(text);
        // Presence is compared first; channels are read only for rows marked valid.
        QCOMPARE(parsed.has_value(), valid);
        if (valid) QVERIFY(*parsed == rgba);
    }

    void colorTexts_data()
    {
        QTest::addColumn<CalcRgba>("rgba");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("rgb");
        QTest::addColumn<QString>("hsl");
        const double nan = std::nan("");
        // Channels are clamped to 0..255 and rounded half away from zero (127.5 to 128, 254.5 to
        // 255, 0.49 to 0), and alpha is clamped to 0..1. In every row whose alpha is not 1, the
        // hex text gains an alpha byte and rgb becomes rgba, even when 1.5 clamps to 1. NaN counts
        // as 0: the last row keeps only green at 10, so hsl reads hue 120, saturation 100 % and
        // lightness 10 / 510, about 2 %.
        QTest::newRow("orange") << CalcRgba{255, 128, 0, 1} << "#FF8000"
                                << "rgb(255, 128, 0)"
                                << "hsl(30, 100%, 50%)";
        QTest::newRow("half-transparent black") << CalcRgba{0, 0, 0, 128 / 255.0} << "#00000080"
                                                << "rgba(0, 0, 0, 0.502)"
                                                << "hsl(0, 0%, 0%)";
        QTest::newRow("clamped channels") << CalcRgba{300, -5, 0, 1} << "#FF0000"
                                          << "rgb(255, 0, 0)"
                                          << "hsl(0, 100%, 50%)";
        QTest::newRow("halves away from zero") << CalcRgba{127.5, 0.49, 254.5, 1} << "#8000FF"
                                               << "rgb(128, 0, 255)"
                                               << "hsl(270, 100%, 50%)";
        QTest::newRow("alpha above 1") << CalcRgba{0, 0, 255, 1.5} << "#0000FFFF"
                                       << "rgba(0, 0, 255, 1)"
                                       << "hsl(240, 100%, 50%)";
        QTest::newRow("alpha below 0") << CalcRgba{0, 0, 0, -1} << "#00000000"
                                       << "rgba(0, 0, 0, 0)"
                                       << "hsl(0, 0%, 0%)";
        QTest::newRow("grey") << CalcRgba{128, 128, 128, 1} << "#808080"
                              << "rgb(128, 128, 128)"
                              << "hsl(0, 0%, 50%)";
        QTest::newRow("magenta hue wraps") << CalcRgba{255, 0, 128, 1} << "#FF0080"
                                           << "rgb(255, 0, 128)"
                                           << "hsl(330, 100%, 50%)";
        QTest::newRow("not a number") << CalcRgba{nan, 10, nan, nan} << "#000A0000"
                                      << "rgba(0, 10, 0, 0)"
                                      << "hsl(120, 100%, 2%)";
    }
    void colorTexts()
    {
        QFETCH(CalcRgba, rgba);
        QFETCH(QString, hex);
        QFETCH(QString, rgb);
        QFETCH(QString, hsl);
        QCOMPARE(CalcColor::hexText(rgba), hex);
        QCOMPARE(CalcColor::rgbText(rgba), rgb);
        QCOMPARE(CalcColor::hslText(rgba), hsl);
    }

    void alphaText_data()
    {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<QString>("expected");
        // At most three decimals, trailing zeros dropped, rounded half away from zero (0.0125 to
        // 0.013, 0.50196 to 0.502), after clamping to 0..1; 0.0004 reads 0.
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("quarter") << 0.25 << "0.25";
        QTest::newRow("three decimals") << 0.50196 << "0.502";
        QTest::newRow("rounds half away") << 0.0125 << "0.013";
        QTest::newRow("one") << 1.0 << "1";
        QTest::newRow("above one") << 1.5 << "1";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -0.3 << "0";
        QTest::newRow("tiny") << 0.0004 << "0";
    }
    void alphaText()
    {
        QFETCH(double, alpha);
        QFETCH(QString, expected);
        QCOMPARE(CalcColor::alphaText(alpha), expected);
    }

    void hslComponents()
    {
        // Channels made by hsl() read back without rounding.
        const auto v = CalcColor::hsl(CalcRgba{51, 153, 51, 1});
        QCOMPARE(v.hue, 120.0);
        QCOMPARE(qRound(v.saturation * 1000), 50000);
        QCOMPARE(qRound(v.lightness * 1000), 40000);
    }

    void radixText_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("radix");
        QTest::addColumn<QString>("expected"); // empty: none
        // The prefixes are 0x, 0b and 0o, with none for base 10, and a minus goes before the
        // prefix; negative zero prints unsigned. 2^53 - 1 still prints, but 2^53, fractions,
        // infinity and NaN give nothing.
        QTest::newRow("hex") << 255.0 << 16 << "0xFF";
        QTest::newRow("negative binary") << -10.0 << 2 << "-0b1010";
        QTest::newRow("octal") << 8.0 << 8 << "0o10";
        QTest::newRow("decimal") << 42.0 << 10 << "42";
        QTest::newRow("fraction") << 2.5 << 16 << "";
        QTest::newRow("2^53 - 1") << 9007199254740991.0 << 16 << "0x1FFFFFFFFFFFFF";
        QTest::newRow("2^53") << 9007199254740992.0 << 16 << "";
        QTest::newRow("negative zero") << -0.0 << 16 << "0x0";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2 << "";
        QTest::newRow("nan") << std::nan("") << 8 << "";
    }
    void radixText()
    {
        QFETCH(double, number);
        QFETCH(int, radix);
        QFETCH(QString, expected);
        // A missing text becomes the empty string, which no non-empty expected text matches.
        const auto text = CalcRadix::text(number, radix);
        if (expected.isEmpty())
            QVERIFY(!text);
        else
            QCOMPARE(text.value_or(QString()), expected);
    }

    void convertTarget_data()
    {
        using K = CalcConvert::Target::Kind;
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("kind");   // -1: none
        QTest::addColumn<int>("detail"); // base, utc flag or colour style
        // Words match in any case (HEXA, Binaire, RGB) but not across accents. 'date' and 'UTC'
        // both give the date kind and differ only in the utc flag. Colour words give a style, with
        // none for rgba, and 'unix' is no target, in line with the parser rows where '... en unix'
        // is left over.
        QTest::newRow("HEXA") << "HEXA" << int(K::radix) << 16;
        QTest::newRow("hexadecimal") << "hexadecimal" << int(K::radix) << 16;
        QTest::newRow("accented") << str(u"hexad\u00E9cimal") << -1 << 0;
        QTest::newRow("Binaire") << "Binaire" << int(K::radix) << 2;
        QTest::newRow("octal") << "octal" << int(K::radix) << 8;
        QTest::newRow("dec") << "dec" << int(K::radix) << 10;
        QTest::newRow("date") << "date" << int(K::date) << 0;
        QTest::newRow("UTC") << "UTC" << int(K::date) << 1;
        QTest::newRow("rgb") << "RGB" << int(K::color) << int(CalcColorStyle::rgb);
        QTest::newRow("hsl") << "hsl" << int(K::color) << int(CalcColorStyle::hsl);
        QTest::newRow("no hex style") << "rgba" << -1 << 0;
        QTest::newRow("unix is no target") << "unix" << -1 << 0;
    }
    void convertTarget()
    {
        QFETCH(QString, word);
        QFETCH(int, kind);
        QFETCH(int, detail);
        const auto target = CalcConvert::target(word);
        QCOMPARE(target.has_value(), kind >= 0);
        if (!target) return;
        QCOMPARE(int(target->kind), kind);
        // The detail column is read by kind: the base for radix, the utc flag as 0 or 1 for date,
        // and the CalcColorStyle value for colour. Rows with kind -1 have already returned once
        // the missing target was confirmed.
        switch (target->kind) {
        case CalcConvert::Target::Kind::radix:
            QCOMPARE(target->base, detail);
            break;
        case CalcConvert::Target::Kind::date:
            QCOMPARE(int(target->utc), detail);
            break;
        case CalcConvert::Target::Kind::color:
            QCOMPARE(int(target->style), detail);
            break;
        }
    }
};

// Creates a QCoreApplication and runs every slot of the presentation tests.
QTEST_GUILESS_MAIN(TestCalcPresentation)
#include "tst_calcpresentation.moc"
