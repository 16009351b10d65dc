/*
 * Checks IsoDateTime's parser and formatter. parse accepts only a full date and time with an
 * explicit zone, and format writes whole seconds in UTC ending in Z. The formatted text must match
 * QDateTime's own ISO output for instants on both sides of 1970 and across leap rules, and parsing
 * it back must give the same instant.
 */
#include "core/json/IsoDateTime.h"

#include <QTest>

class TestIsoDateTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("msecsSinceEpoch"); // -1: rejected
        QTest::newRow("utc") << "2024-03-05T14:07:09Z" << qint64(1709647629000);
        QTest::newRow("fraction") << "2024-03-05T14:07:09.250Z" << qint64(1709647629250);
        // 15:07:09 at +01:00 is one hour ahead of UTC, so it names the same instant as the utc
        // row, 14:07:09Z.
        QTest::newRow("offset") << "2024-03-05T15:07:09+01:00" << qint64(1709647629000);
        QTest::newRow("negative offset") << "2024-03-05T13:07:09-01:00" << qint64(1709647629000);
        QTest::newRow("no zone") << "2024-03-05T14:07:09" << qint64(-1);
        QTest::newRow("bare date") << "2024-03-05" << qint64(-1);
        QTest::newRow("space") << "2024-03-05 14:07:09Z" << qint64(-1);
        QTest::newRow("month 13") << "2024-13-05T14:07:09Z" << qint64(-1);
        // 2024 is a leap year, so February has 29 days and the 30th is still out of range.
        QTest::newRow("feb 30") << "2024-02-30T14:07:09Z" << qint64(-1);
        QTest::newRow("hour 24") << "2024-03-05T24:00:00Z" << qint64(-1);
        QTest::newRow("trailing") << "2024-03-05T14:07:09Zx" << qint64(-1);
        QTest::newRow("empty fraction") << "2024-03-05T14:07:09.Z" << qint64(-1);
        QTest::newRow("lower z") << "2024-03-05t14:07:09z" << qint64(-1);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(qint64, msecsSinceEpoch);
        const auto parsed = IsoDateTime::parse(text);
        if (msecsSinceEpoch < 0) {
            QVERIFY(!parsed);
        } else {
            QVERIFY(parsed);
            QCOMPARE(parsed->toMSecsSinceEpoch(), msecsSinceEpoch);
        }
    }

    void format()
    {
        // The instant ends in .999; the expected text drops the fraction instead of rounding up to
        // 14:07:10.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(1709647629999, Qt::UTC);
        QCOMPARE(IsoDateTime::format(t), QStringLiteral("2024-03-05T14:07:09Z"));
        // A +3600 offset changes the local clock reading by an hour but not the instant, so the
        // output is still 14:07:09Z.
        QCOMPARE(IsoDateTime::format(t.toOffsetFromUtc(3600)),
                 QStringLiteral("2024-03-05T14:07:09Z"));
    }

    // The date is computed from the instant: it must agree with Qt's calendar
    // across leap rules, era boundaries and instants before 1970.
    void formatMatchesCalendar_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("just before epoch") << qint64(-1);
        QTest::newRow("1969-12-31 23:59:58.5") << qint64(-1500);
        // 2000 is divisible by 400 and is a leap year; 2100 is divisible by 100 but not by 400 and
        // is not, so these rows cover both sides of the century rule.
        QTest::newRow("2000-02-29") << qint64(951782400000);
        QTest::newRow("2100-03-01") << qint64(4107542400000);
        QTest::newRow("1900-02-28 23:59:59") << qint64(-2203891201000);
        QTest::newRow("year 1") << qint64(-62135596800000);
        QTest::newRow("year 9999 end") << qint64(253402300799999);
        QTest::newRow("1600-03-01") << qint64(-11670912000000);
    }
    void formatMatchesCalendar()
    {
        QFETCH(qint64, msecs);
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        // Subtracting the clock's milliseconds floors the instant to whole seconds: for -1500 ms
        // the reading is 23:59:58.500, so whole is 23:59:58, not the 23:59:59 that rounding toward
        // zero would give.
        const QDateTime whole = t.addMSecs(-t.time().msec());
        QCOMPARE(IsoDateTime::format(t), whole.toString(Qt::ISODate));
        // Parsing the formatted text must give back exactly the floored instant.
        QCOMPARE(IsoDateTime::parse(IsoDateTime::format(t)), std::optional(whole));
    }
};

QTEST_APPLESS_MAIN(TestIsoDateTime)
#include "tst_isodatetime.moc"
