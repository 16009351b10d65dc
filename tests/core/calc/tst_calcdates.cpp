/*
 * Checks the calculator's date and time arithmetic: each line is evaluated with
 * CalcTestSupport::run against a fixed context, and the rendered result text is compared with the
 * expected one. Most tables are two-column rows built by addRows, evaluated in Paris on Saturday 1
 * March 2025 at 17:15 under fr_FR. The daylight-saving, Santiago and other-time slots build their
 * own contexts to pin down wall-clock and elapsed arithmetic on days that are not 24 hours long.
 * Expected texts name the result kind (date, dateTime, clock, or a span in hours tagged
 * clockStyle), mark years taken from now as inferred and values read straight from a literal as
 * (literal), and use "failure" or "leftover" for refused lines.
 */
#include "support/CalcTestSupport.h"

#include <QTest>

using CalcTestSupport::run;

namespace {

// Builds a QString from a UTF-16 literal, so rows can hold combining accents, typographic
// apostrophes and accented letters however the source file is encoded.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Saturday 1 March 2025, 17:15 in Paris.
CalcContext paris(const char *locale = "fr_FR")
{
    // englishWords passes en_US here, which changes the words accepted in lines and the unit names
    // in results, such as "day" instead of "jour".
    return CalcTestSupport::context(QDate(2025, 3, 1), QTime(17, 15), "Europe/Paris", locale);
}

// Names each row after its own input line and streams line before expected, so the calling _data
// slot must have declared its QString columns in that order.
void addRows(std::initializer_list<std::pair<QString, QString>> rows)
{
    for (const auto &[line, expected] : rows)
        QTest::newRow(qPrintable(line)) << line << expected;
}

} // namespace

// Dates, clock times, spans and elapsed time, on a fixed now, calendar and
// zone, including the days Paris changes its clocks.
class TestCalcDates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dates_data()
    {
        // The column order must match addRows, which streams the line first and the expected text
        // second.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Impossible calendar dates, year zero, day 0 or 32 and a non-finite day all fail. A day
        // and month with no year take 2025, the year of now, and are tagged inferred. In the unix
        // rows, midnight on 1 March in Paris (UTC+1) is 23:00 UTC on 28 February, which is
        // 1740787200 − 3600 = 1740783600; adding 17 h 15 min (62100 s) gives the "maintenant"
        // value 1740845700.
        addRows({
            {"29/02/2024", "date 2024-02-29 (literal)"},
            {"2024-03-12", "date 2024-03-12 (literal)"},
            {"29/02/2023", "failure"},
            {"31/04/2024", "failure"},
            {"31/02/2024", "failure"},
            {"0000-01-01", "failure"},
            {"0 mars", "failure"},
            {"32 mars", "failure"},
            {"1e30 mars", "failure"},
            {"12 mars", "date 2025-03-12 inferred (literal)"},
            {"3 March 2025", "date 2025-03-03 (literal)"},
            {"12 MARS", "date 2025-03-12 inferred (literal)"},
            {str(u"12 fe\u0301vrier"), "date 2025-02-12 inferred (literal)"},
            {str(u"15 ao\u00FBt"), "date 2025-08-15 inferred (literal)"},
            {str(u"1 d\u00E9c 2024"), "date 2024-12-01 (literal)"},
            {"29 feb", "failure"},
            {"-12 mars", "failure"},
            {"aujourd'hui", "date 2025-03-01 (literal)"},
            {"Today", "date 2025-03-01 (literal)"},
            {"demain", "date 2025-03-02 (literal)"},
            {"yesterday", "date 2025-02-28 (literal)"},
            {str(u"aujourd\u2019hui + 1 jour"), "date 2025-03-02"},
            {"hier - aujourd'hui", "-1 jour"},
            {"demain - hier", "2 jours"},
            {"maintenant", "dateTime 2025-03-01 17:15:00 (literal)"},
            {"now + 90 min", "dateTime 2025-03-01 18:45:00"},
            {"maintenant - aujourd'hui", "17.25 h clockStyle"},
            {"aujourd'hui - 12 mars", "-11 jours"},
            {"aujourd'hui en unix", "1740783600"},
            {"maintenant en unix", "1740845700"},
            {"12/03/2024 en unix", "1710198000"},
            {"12/03/2024 to unix", "failure"}, // "to" after a point starts a span
        });
    }
    // Every row runs against the same Paris context, so "maintenant - aujourd'hui" is 17:15 after
    // midnight, that is 17.25 h.
    void dates()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(run(line, paris()), expected);
    }

    void shifts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Year and month shifts clamp to the end of the month: 29 February 2024 + 1 year gives 28
        // February 2025, and 31 January + 1 month gives 29 February. Whole multiples of 24 h keep
        // a plain date, while a remainder makes a dateTime, so 36 h lands at 12:00 the next day.
        // The 1,5 mois row lands at 26 April 16:43:39, not at 12 April plus 15 days. Bare numbers,
        // other units, percentages, negating or multiplying a date, and shifts too large to
        // represent all fail.
        addRows({
            {"12/03/2024 + 1 an", "date 2025-03-12"},
            {"12/03/2024 - 1 an", "date 2023-03-12"},
            {"29/02/2024 + 1 an", "date 2025-02-28"},
            {"31/01/2024 + 1 mois", "date 2024-02-29"},
            {"12/03/2024 + 2 semaines", "date 2024-03-26"},
            {"12/03/2024 + 24 h", "date 2024-03-13"},
            {"12/03/2024 + 36 h", "dateTime 2024-03-13 12:00:00"},
            {"12/03/2024 + 48 h", "date 2024-03-14"},
            {"12/03/2024 + 1,5 jours", "dateTime 2024-03-13 12:00:00"},
            {"12/03/2024 + 90 min", "dateTime 2024-03-12 01:30:00"},
            {"12/03/2024 + 1,5 mois", "dateTime 2024-04-26 16:43:39"},
            {"12 mars + 1 an", "date 2026-03-12"},
            {"2 jours + 12 mars", "date 2025-03-14"},
            {"2 jours - 12 mars", "failure"},
            {"12/03/2024 + 1e300 jours", "failure"},
            {"12/03/2024 + 1e18 s", "failure"},
            {"12/03/2024 + 1e7 ans", "failure"},
            {"12/03/2024 + 5", "failure"},
            {"12/03/2024 + 5 km", "failure"},
            {"12/03/2024 + 10 %", "failure"},
            {"-12/03/2024", "failure"},
            {"12/03/2024 * 2", "failure"},
        });
    }
    // "12 mars + 1 an" depends on this context's year, 2025, to give 2026-03-12.
    void shifts()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(run(line, paris()), expected);
    }

    void clockTimes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // Adding a duration to a clock wraps around midnight: 22:00 + 3 h is 01:00 and 0:30 − 1 h
        // is 23:30, while a whole day leaves the clock unchanged. A clock minus a clock is a
        // signed span in hours (17:30 − 9:00 = 8.5 h), and spans scale by plain numbers. A date
        // plus a clock gives a dateTime only with the date on the left; subtracting a clock from a
        // date, or adding one to "maintenant", fails.
        addRows({
            {"14h30", "clock 14:30:00 (literal)"},
            {"10:00 + 2:30", "clock 12:30:00"},
            {"22:00 + 3 h", "clock 01:00:00"},
            {"23:00 + 2 h", "clock 01:00:00"},
            {"8:00 - 30 min", "clock 07:30:00"},
            {"9:00 + 1 jour", "clock 09:00:00"},
            {"0:30 - 1 h", "clock 23:30:00"},
            {"10:00 - 2:30", "7.5 h clockStyle"},
            {"17:30 - 9:00", "8.5 h clockStyle"},
            {"9:00 - 17:00", "-8 h clockStyle"},
            {"9:00 * 2", "18 h clockStyle"},
            {"(17:30 - 9:00) / 2", "4.25 h clockStyle"},
            {"(17:30 - 9:00) * 2 km", "failure"},
            {"2 h + (17:30 - 9:00)", "10.5 h clockStyle"},
            {"10:00 + 10 %", "failure"},
            {"9:00 + 5", "failure"},
            {"9:00 + 5 km", "failure"},
            {"-9:00", "failure"},
            {"5 h + 9:00", "clock 14:00:00"},
            {"12/03/2024 + 14:30", "dateTime 2024-03-12 14:30:00"},
            {"14:30 + 12/03/2024", "failure"},
            {"12 mars + 14:30", "dateTime 2025-03-12 14:30:00 inferred"},
            {"12/03/2024 - 14:30", "failure"},
            {"maintenant + 14:30", "failure"},
            {"14:30 - 12/03/2024", "failure"},
            {"25/12/2024 - 1/12/2024", "24 jours"},
            {"12/03/2024 + 12/03/2024", "failure"},
            {"12/03/2024 + 14:30 - 12/03/2024", "14.5 h clockStyle"},
        });
    }
    // Runs every clock row in the Paris context; none of these results depends on the current
    // time.
    void clockTimes()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(run(line, paris()), expected);
    }

    void spansAndElapsed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // A clock span whose end is earlier wraps to the next day, so 22h to 6h is 8 h, and hour
        // 25 is refused. Date spans need the matching connective (du … au, entre … et). Without a
        // year they run forward across the year end, so 28/12 to 3/1 is 6 days. With depuis and
        // since the span runs from the point to now, and with jusqu'au and until from now to the
        // point. For example, 12 February to 1 March 2025 is 17 days and 1 March to 12 February
        // 2026 is 348. A clock already past counts as the next one: until 2 h from 17:15 is 8.75
        // h. A leading unit word converts the result, so 299 days / 7 ≈ 42.714 weeks.
        addRows({
            {str(u"de 22h \u00E0 6h"), "8 h clockStyle"},
            {str(u"de 6h \u00E0 22h"), "16 h clockStyle"},
            {str(u"de 9h \u00E0 17h30"), "8.5 h clockStyle"},
            {str(u"De 9h A 17h30"), "8.5 h clockStyle"},
            {"10:00 -> 12:30", "2.5 h clockStyle"},
            {"9 h to 17 h", "8 h clockStyle"},
            {"9 h to 25 h", "failure"},
            {"9h to min", "540 min"},
            {str(u"9h \u00E0 min"), "leftover"},
            {str(u"du 12/3 \u00E0 9h"), "failure"},
            {"du 12/3 au 15/3", "3 jours"},
            {str(u"du 12/3 \u00E0 15/3"), "failure"},
            {"du 28/12 au 3/1", "6 jours"},
            {"du 3/1/2025 au 28/12/2024", "-6 jours"},
            {"du 1/3 au 1/3", "0 jours"},
            {"du 1/3 au 2/3", "1 jour"},
            {"entre 3 mars et 10 mars", "7 jours"},
            {"du 1/3 au maintenant", "17.25 h clockStyle"},
            {"de maintenant au 2/3", "6.75 h clockStyle"},
            {str(u"de 25 h \u00E0 3 h"), "leftover"},
            {"de 3", "3 (literal)"},
            {"depuis 12/2", "17 jours"},
            {"jusqu'au 12/2", "348 jours"},
            {str(u"Jusqu\u2019au 12/2"), "348 jours"},
            {"depuis 1/3", "0 jours"},
            {"depuis 10/3/2024", "356 jours"},
            {"jours depuis 10/3/2024", "356 jours"},
            {"jours jusqu'au 25/12", "299 jours"},
            {"semaines jusqu'au 25/12", "42.7142857143 semaines"},
            {"until 18:00", "0.75 h clockStyle"},
            {"heures jusqu'au 18:00", "0.75 heures"},
            {"since 12:00", "5.25 h clockStyle"},
            {"until 2 h", "8.75 h clockStyle"},
            {"depuis maintenant", "0 h clockStyle"},
            {"depuis demain", "-1 jour"},
            {str(u"jusqu'\u00E0 hier"), "-1 jour"},
            {"depuis 5 km", "failure"},
            {"depuis 5", "failure"},
            {"km depuis 12/2", "failure"},
            {"depuis", "failure"},
        });
    }
    // Runs each span row in the Paris context at 17:15, the now that every depuis and jusqu'au row
    // counts from.
    void spansAndElapsed()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(run(line, paris()), expected);
    }

    void englishWords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // The same phrases in English, with singular "day" and plural "days"; 12/03/2024 to
        // 12/03/2025 is 365 days because 29 February 2024 falls before the span.
        addRows({
            {"yesterday - today", "-1 day"},
            {"from 12/03/2024 to 12/03/2025", "365 days"},
            {"since 12/2", "17 days"},
            {"between 1 March and 2 March", "1 day"},
            {"until 18:00", "0.75 h clockStyle"},
        });
    }
    void englishWords()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Only the locale differs from the French tables; the instant and zone stay those of
        // paris().
        QCOMPARE(run(line, paris("en_US")), expected);
    }

    // Wall-clock readings on the days Paris changes its clocks, and in a zone
    // that skips midnight.
    void daylightSaving_data()
    {
        // Each row carries its own zoned instant, so the column holds a QDateTime rather than
        // relying on paris().
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QTimeZone tz("Europe/Paris");
        const QDateTime spring(QDate(2025, 3, 30), QTime(12, 0), tz);  // 02:00 -> 03:00
        const QDateTime autumn(QDate(2025, 10, 26), QTime(12, 0), tz); // 03:00 -> 02:00
        // All three instants are noon local time. Midnight to noon is 11 real hours on 30 March
        // and 13 on 26 October, which the "elapsed since midnight" rows expect.
        const QDateTime eve(QDate(2025, 3, 29), QTime(12, 0), tz);
        QTest::newRow("spring: date plus clock on the wall") << spring << "aujourd'hui + 14:30"
                                                             << "dateTime 2025-03-30 14:30:00";
        // 2:30 on 30 March does not exist in Paris, so the result is pushed forward by the skipped
        // hour to 03:30.
        QTest::newRow("spring: clock in the gap moves forward") << spring << "30/03/2025 + 2:30"
                                                                << "dateTime 2025-03-30 03:30:00";
        QTest::newRow("spring: until") << spring << "until 18:00"
                                       << "6 h clockStyle";
        // Expects 11 h, the wall-clock difference from 1:00 to 12:00, although 01:00 UTC+1 and
        // 12:00 UTC+2 are 10 real hours apart.
        QTest::newRow("spring: since") << spring << "depuis 1:00"
                                       << "11 h clockStyle";
        QTest::newRow("spring: elapsed since midnight") << spring << "maintenant - aujourd'hui"
                                                        << "11 h clockStyle";
        QTest::newRow("spring: a 23-hour day is one day") << spring << "demain - aujourd'hui"
                                                          << "1 jour";
        // Two hours are added as real time from midnight, across the skipped hour, so the wall
        // clock reads 03:00.
        QTest::newRow("spring: hours are elapsed time") << spring << "aujourd'hui + 2 h"
                                                        << "dateTime 2025-03-30 03:00:00";
        QTest::newRow("eve: one day keeps the clock") << eve << "maintenant + 1 jour"
                                                      << "dateTime 2025-03-30 12:00:00";
        // Like a whole day, 24 h keeps the noon wall clock, though only 23 real hours separate the
        // two noons.
        QTest::newRow("eve: 24 h is one calendar day") << eve << "maintenant + 24 h"
                                                       << "dateTime 2025-03-30 12:00:00";
        QTest::newRow("eve: span across the change") << eve << "du 29/3 au 31/3"
                                                     << "2 jours";
        // 2:30 happens twice that morning; the first is at UTC+2, i.e. 00:30 UTC, and 26 October
        // 00:00 UTC (1761436800) + 1800 gives 1761438600.
        QTest::newRow("autumn: repeated hour takes the first")
            << autumn << "26/10/2025 + 2:30 en unix"
            << "1761438600";
        // After the change Paris is UTC+1, so 14:30 is 13:30 UTC: 1761436800 + 48600 = 1761485400.
        QTest::newRow("autumn: date plus clock") << autumn << "aujourd'hui + 14:30 en unix"
                                                 << "1761485400";
        QTest::newRow("autumn: until") << autumn << "until 18:00"
                                       << "6 h clockStyle";
        QTest::newRow("autumn: elapsed since midnight") << autumn << "maintenant - aujourd'hui"
                                                        << "13 h clockStyle";
    }
    void daylightSaving()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // The calendar is built from the row's own zone, so the date arithmetic follows that
        // zone's clock changes.
        const CalcContext context(now, CalcCalendar(now.timeZone()), QStringLiteral("fr_FR"));
        QCOMPARE(run(line, context), expected);
    }

    void zoneSkippingMidnight()
    {
        // Santiago jumps from 00:00 to 01:00 on 8 September 2024.
        const CalcContext santiago =
            CalcTestSupport::context(QDate(2024, 9, 8), QTime(12, 0), "America/Santiago", "es_CL");
        // Santiago has no midnight on this day, so the day starts at 01:00 and the date shows that
        // time.
        QCOMPARE(run(QStringLiteral("aujourd'hui"), santiago),
                 QStringLiteral("date 2024-09-08 01:00:00 (literal)"));
        // 0:30 falls in the skipped hour and is pushed forward to 01:30.
        QCOMPARE(run(QStringLiteral("8/9/2024 + 0:30"), santiago),
                 QStringLiteral("dateTime 2024-09-08 01:30:00"));
        // 9 September has an ordinary midnight, so the result is a plain date.
        QCOMPARE(run(QStringLiteral("aujourd'hui + 1 jour"), santiago),
                 QStringLiteral("date 2024-09-09"));
        // One day after 7 September lands on the missing midnight and takes the 01:00 start again.
        QCOMPARE(run(QStringLiteral("hier + 1 jour"), santiago),
                 QStringLiteral("date 2024-09-08 01:00:00"));
        // From the 01:00 start of the day to noon is 11 h.
        QCOMPARE(run(QStringLiteral("maintenant - aujourd'hui"), santiago),
                 QStringLiteral("11 h clockStyle"));
    }

    void elapsedAtOtherTimes_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // When the clock has already passed, until means tomorrow's: at 18:30, until 18:00 is 23.5
        // h. When it is still ahead, since means yesterday's: at 9:45, since 10:00 is 23.75 h.
        QTest::newRow("until at 18:30") << QTime(18, 30) << "until 18:00"
                                        << "23.5 h clockStyle";
        QTest::newRow("minutes since at 9:45") << QTime(9, 45) << "minutes depuis 9:00"
                                               << "45 minutes";
        QTest::newRow("since later today is yesterday's") << QTime(9, 45) << "depuis 10:00"
                                                          << "23.75 h clockStyle";
    }
    void elapsedAtOtherTimes()
    {
        QFETCH(QTime, time);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // Only the date and time are given, so the zone and locale are whatever
        // CalcTestSupport::context uses by default.
        QCOMPARE(run(line, CalcTestSupport::context(QDate(2025, 3, 1), time)), expected);
    }
};

// Builds main around a QCoreApplication; the .moc include after it provides the meta-object code
// for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCalcDates)
#include "tst_calcdates.moc"
