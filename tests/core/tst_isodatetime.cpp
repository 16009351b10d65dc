/*
 * Checks IsoDateTime through Qt Test data rows. parse_data pairs each string with its expected
 * instant in milliseconds since the epoch, or -1 where parse must reject it, and parse compares
 * the returned date-time's instant. format checks the output for one instant.
 */
#include "core/IsoDateTime.h"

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
        // 15:07:09 at +01:00 is 14:07:09 UTC, the same instant as the "utc" row, so the offset is
        // applied.
        QTest::newRow("offset") << "2024-03-05T15:07:09+01:00" << qint64(1709647629000);
        QTest::newRow("negative offset") << "2024-03-05T13:07:09-01:00" << qint64(1709647629000);
        QTest::newRow("no zone") << "2024-03-05T14:07:09" << qint64(-1);
        QTest::newRow("bare date") << "2024-03-05" << qint64(-1);
        QTest::newRow("space") << "2024-03-05 14:07:09Z" << qint64(-1);
        QTest::newRow("month 13") << "2024-13-05T14:07:09Z" << qint64(-1);
        // Each field is in range, but February 2024 has only 29 days.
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
        // Every accepted instant in the table is positive, so a negative value can mark a
        // rejection.
        if (msecsSinceEpoch < 0) {
            QVERIFY(!parsed);
        } else {
            QVERIFY(parsed);
            QCOMPARE(parsed->toMSecsSinceEpoch(), msecsSinceEpoch);
        }
    }

    void format()
    {
        // 999 ms past the second: the expected text shows the fraction is dropped, not rounded up
        // to 14:07:10.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(1709647629999, Qt::UTC);
        QCOMPARE(IsoDateTime::format(t), QStringLiteral("2024-03-05T14:07:09Z"));
        // The same instant seen at +01:00 still gives 14:07:09Z, so the output is written in UTC.
        QCOMPARE(IsoDateTime::format(t.toOffsetFromUtc(3600)), QStringLiteral("2024-03-05T14:07:09Z"));
    }
};

QTEST_APPLESS_MAIN(TestIsoDateTime)
#include "tst_isodatetime.moc"
