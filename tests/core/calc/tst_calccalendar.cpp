/*
 * Tests CalcCalendar, which turns wall-clock readings in a QTimeZone into instants counted in
 * reference seconds and back again. The helpers build expected instants through Qt's own
 * QDateTime, while each slot builds a fresh calendar and compares its own answers with them. Those
 * answers come from offsetAt, instantAt, local, startOfDay, dateOf, adding and daysBetween.
 * Results come back as optionals, and an empty one means the calendar gives no answer for that
 * input.
 */
#include "core/calc/CalcCalendar.h"

#include <QTest>

#include <cmath>

namespace {

// A wall-clock time in a zone as a reference instant, through Qt (valid
// times only).
double at(const char *zone, QDate date, QTime time)
{
    // Qt resolves the zone offset here, so the expected value does not depend on the calendar's
    // own offset lookup.
    return CalcCalendar::referenceSeconds(QDateTime(date, time, QTimeZone(zone)));
}

// Rows write the UTC reading directly, already shifted by the offset: 14:30 in Paris in winter
// (+1) is 13:30 UTC.
double utc(QDate date, QTime time)
{
    return CalcCalendar::referenceSeconds(QDateTime(date, time, Qt::UTC));
}

} // namespace

// The calendar adapter over QTimeZone: cached offsets, wall-clock readings on
// daylight-saving days, calendar arithmetic.
class TestCalcCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void offsetsAgreeWithTheZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("year");
        QTest::newRow("paris") << QByteArray("Europe/Paris") << 2024;
        QTest::newRow("paris far future") << QByteArray("Europe/Paris") << 2101;
        QTest::newRow("lord howe half hour") << QByteArray("Australia/Lord_Howe") << 2024;
        QTest::newRow("santiago") << QByteArray("America/Santiago") << 2024;
        QTest::newRow("kolkata") << QByteArray("Asia/Kolkata") << 1945;
        QTest::newRow("fixed offset") << QByteArray("UTC+05:30") << 2024;
    }
    void offsetsAgreeWithTheZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, year);
        const QTimeZone tz(zone);
        const CalcCalendar calendar(tz);
        const qint64 start = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // The step is half an hour plus 17 ms, so samples drift through every phase of the minute
        // instead of repeating one. A span of 366 days covers a whole leap year.
        for (qint64 ms = start; ms < start + 366LL * 86400000; ms += 1800000 + 17) {
            const int expected = tz.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
            QCOMPARE(calendar.offsetAt(ms), expected);
        }
    }

    void wallClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<double>("expected");
        QTest::newRow("ordinary") << QByteArray("Europe/Paris") << QDate(2024, 3, 30)
                                  << QTime(14, 30) << utc(QDate(2024, 3, 30), QTime(13, 30));
        // On 31 March 02:30 does not exist in Paris. The reading moves forward by the one-hour
        // gap, and 03:30 at +2 gives 01:30 UTC.
        QTest::newRow("gap moves forward by the gap")
            << QByteArray("Europe/Paris") << QDate(2024, 3, 31) << QTime(2, 30)
            << utc(QDate(2024, 3, 31), QTime(1, 30)); // 03:30 CEST
        QTest::newRow("after the gap") << QByteArray("Europe/Paris") << QDate(2024, 3, 31)
                                       << QTime(14, 30) << utc(QDate(2024, 3, 31), QTime(12, 30));
        // On 27 October 02:30 happens twice. The first time, at +2, gives 00:30 UTC; the second,
        // at +1, would give 01:30 UTC.
        QTest::newRow("repeated hour first occurrence")
            << QByteArray("Europe/Paris") << QDate(2024, 10, 27) << QTime(2, 30)
            << utc(QDate(2024, 10, 27), QTime(0, 30)); // 02:30 CEST
        // Lord Howe moves its clock by half an hour, so 02:15 becomes 02:45 at +11, which is 15:45
        // UTC on the previous day.
        QTest::newRow("half-hour gap") << QByteArray("Australia/Lord_Howe") << QDate(2024, 10, 6)
                                       << QTime(2, 15) << utc(QDate(2024, 10, 5), QTime(15, 45));
        // Midnight UTC on 1 January 2001 is reference second zero.
        QTest::newRow("utc") << QByteArray("UTC") << QDate(2001, 1, 1) << QTime(0, 0) << 0.0;
    }
    void wallClock()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(double, expected);
        const CalcCalendar calendar{QTimeZone(zone)};
        // instantAt takes the time of day as milliseconds since midnight.
        const auto instant = calendar.instantAt(date, time.msecsSinceStartOfDay());
        QVERIFY(instant);
        QCOMPARE(*instant, expected);
    }

    void localReadsWallClock()
    {
        const CalcCalendar paris{QTimeZone("Europe/Paris")};
        // 12:30:15 UTC plus 0.25 s, on the day after the spring change, reads 14:30:15.250 at +2.
        const auto l = paris.local(utc(QDate(2024, 3, 31), QTime(12, 30, 15)) + 0.25);
        QVERIFY(l);
        QCOMPARE(l->date, QDate(2024, 3, 31));
        QCOMPARE(l->msecsOfDay, QTime(14, 30, 15, 250).msecsSinceStartOfDay());
        // The default calendar reads half a second before zero as 23:59:59.5 on the previous day:
        // 86400000 − 500 = 86399500.
        const auto before = CalcCalendar().local(-0.5);
        QCOMPARE(before->date, QDate(2000, 12, 31));
        QCOMPARE(before->msecsOfDay, 86399500);
    }

    void startOfDayIsTheFirstMoment()
    {
        // Santiago and Havana skip midnight on the day their clocks go forward;
        // Havana repeats it when they go back, and the day starts at the first
        // midnight (Qt's startOfDay gives the second).
        for (const char *id : {"America/Santiago", "America/Havana", "Europe/Paris"}) {
            const QTimeZone tz(id);
            const CalcCalendar calendar(tz);
            for (QDate d(2023, 1, 1); d < QDate(2025, 1, 1); d = d.addDays(1)) {
                const auto start = calendar.startOfDay(d);
                QVERIFY(start);
                // The start belongs to d, and one millisecond earlier belongs to the day before,
                // so it is the first moment of d.
                QCOMPARE(calendar.dateOf(*start), d);
                QCOMPARE(calendar.dateOf(*start - 0.001), d.addDays(-1));
            }
        }
        const CalcCalendar havana{QTimeZone("America/Havana")};
        // 04:00 UTC is midnight at −4, the first of the two midnights in Havana on that day.
        QCOMPARE(*havana.startOfDay(QDate(2023, 11, 5)), utc(QDate(2023, 11, 5), QTime(4, 0)));
        // Midnight is skipped on this day, so the day starts at 01:00 at −4, which is 05:00 UTC.
        QCOMPARE(*havana.startOfDay(QDate(2023, 3, 12)), utc(QDate(2023, 3, 12), QTime(5, 0)));
    }

    void adding_data()
    {
        using C = CalcCalendar::Component;
        QTest::addColumn<double>("instant");
        QTest::addColumn<int>("component");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<bool>("asDay");
        QTest::addColumn<double>("expected"); // NaN: none
        // NaN marks rows where adding must return nothing. It is tested with isnan because NaN
        // never compares equal.
        const double none = std::nan("");
        const char *paris = "Europe/Paris";
        QTest::newRow("day across spring change keeps the clock")
            << at(paris, QDate(2024, 3, 30), QTime(12, 0)) << int(C::days) << qint64(1) << false
            << at(paris, QDate(2024, 3, 31), QTime(12, 0));
        // A day from 02:30 lands in the spring gap and moves forward to 03:30.
        QTest::newRow("day into the gap moves forward")
            << at(paris, QDate(2024, 3, 30), QTime(2, 30)) << int(C::days) << qint64(1) << false
            << at(paris, QDate(2024, 3, 31), QTime(3, 30));
        QTest::newRow("day into the repeated hour takes the first")
            << at(paris, QDate(2024, 10, 26), QTime(2, 30)) << int(C::days) << qint64(1) << false
            << utc(QDate(2024, 10, 27), QTime(0, 30));
        // 31 January plus one month clamps to 29 February in the leap year 2024.
        QTest::newRow("month clamps")
            << at(paris, QDate(2024, 1, 31), QTime(0, 0)) << int(C::months) << qint64(1) << true
            << at(paris, QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("year from 29 february")
            << at(paris, QDate(2024, 2, 29), QTime(0, 0)) << int(C::years) << qint64(1) << true
            << at(paris, QDate(2025, 2, 28), QTime(0, 0));
        // 52200 s is 14.5 h of elapsed time. From midnight across the lost hour it reads 15:30,
        // not 14:30.
        QTest::newRow("seconds are elapsed time")
            << at(paris, QDate(2024, 3, 31), QTime(0, 0)) << int(C::seconds) << qint64(52200)
            << false << at(paris, QDate(2024, 3, 31), QTime(15, 30));
        QTest::newRow("too many years") << 0.0 << int(C::years) << qint64(1000000) << false << none;
        // The n here is a placeholder; the test replaces it with the largest qint64.
        QTest::newRow("too many days") << 0.0 << int(C::days) << qint64(1) << false << none;
        // HUGE_VAL is infinity, which no calendar date can represent.
        QTest::newRow("not finite") << HUGE_VAL << int(C::days) << qint64(1) << false << none;
    }
    void adding()
    {
        QFETCH(double, instant);
        QFETCH(int, component);
        QFETCH(qint64, n);
        QFETCH(bool, asDay);
        QFETCH(double, expected);
        const CalcCalendar paris{QTimeZone("Europe/Paris")};
        // Swapping in the qint64 maximum forces the day count past any date the calendar can
        // reach.
        if (QByteArray(QTest::currentDataTag()) == "too many days")
            n = std::numeric_limits<qint64>::max();
        const auto result = paris.adding(instant, CalcCalendar::Component(component), n, asDay);
        if (std::isnan(expected)) {
            QVERIFY(!result);
        } else {
            QVERIFY(result);
            QCOMPARE(*result, expected);
        }
    }

    void daysBetweenCountsCalendarDays()
    {
        const CalcCalendar paris{QTimeZone("Europe/Paris")};
        // 23 hours apart but one calendar day; 1 hour apart but one day.
        QCOMPARE(paris.daysBetween(at("Europe/Paris", QDate(2024, 3, 30), QTime(12, 0)),
                                   at("Europe/Paris", QDate(2024, 3, 31), QTime(12, 0))),
                 qint64(1));
        QCOMPARE(paris.daysBetween(at("Europe/Paris", QDate(2024, 3, 30), QTime(23, 30)),
                                   at("Europe/Paris", QDate(2024, 3, 31), QTime(0, 30))),
                 qint64(1));
        // With the later instant first the count is negative, and 2024 spans 366 days.
        QCOMPARE(paris.daysBetween(utc(QDate(2025, 1, 1), QTime(0, 0)),
                                   utc(QDate(2024, 1, 1), QTime(0, 0))),
                 qint64(-366));
        // A NaN instant gives no day count.
        QVERIFY(!paris.daysBetween(std::nan(""), 0));
    }
};

// The calendar tests run without a GUI application.
QTEST_GUILESS_MAIN(TestCalcCalendar)
#include "tst_calccalendar.moc"
