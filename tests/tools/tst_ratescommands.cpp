/*
 * Checks the probe's rates-parse subcommand, which turns an XML rate document on stdin into one
 * JSON line with the date, the fetch time and per-euro rates. ratesParse runs table rows through
 * TestSupport::checkProbe with "rates-parse" prepended. ratesParseDefaultsToNow runs without
 * --fetched-at and checks that the current time was used. Both use the eurofxref-daily.xml fixture
 * read by fixture().
 */
#include "core/json/IsoDateTime.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using TestSupport::ProbeRun;
using TestSupport::runProbe;

namespace {

QByteArray fixture()
{
    QFile file(TestSupport::dataPath(QStringLiteral("rates/eurofxref-daily.xml")));
    // qFatal ends the test run, so a missing fixture cannot pass as empty input.
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing rate fixture");
    return file.readAll();
}

// Expected output for the fixture. Currencies are sorted, EUR is added with rate 1, which gives 31
// entries, and fetchedAt is in UTC with milliseconds.
const QByteArray kFixtureLine(
    "{\"date\":\"2025-01-15\",\"fetchedAt\":\"2025-01-15T16:02:11.250Z\",\"perEuro\":{"
    "\"AUD\":1.6614,\"BGN\":1.9558,\"BRL\":6.2748,\"CAD\":1.4811,\"CHF\":0.9421,"
    "\"CNY\":7.5634,\"CZK\":25.225,\"DKK\":7.4604,\"EUR\":1,\"GBP\":0.84505,\"HKD\":8.0333,"
    "\"HUF\":413.15,\"IDR\":16855.12,\"ILS\":3.7114,\"INR\":89.2495,\"ISK\":145.1,"
    "\"JPY\":161.83,\"KRW\":1502.23,\"MXN\":21.2361,\"MYR\":4.6431,\"NOK\":11.775,"
    "\"NZD\":1.8407,\"PHP\":60.473,\"PLN\":4.2495,\"RON\":4.9743,\"SEK\":11.5205,"
    "\"SGD\":1.4127,\"THB\":35.762,\"TRY\":36.6055,\"USD\":1.0316,\"ZAR\":19.4575}}\n");

} // namespace

class TestRatesCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ratesParse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        const QStringList at{QStringLiteral("--fetched-at"),
                             QStringLiteral("2025-01-15T16:02:11.250Z")};
        QTest::newRow("fixture") << at << fixture() << 0 << kFixtureLine;
        QTest::newRow("repeated") << (QStringList{QStringLiteral("--repeat"), QStringLiteral("3")}
                                      << at)
                                  << fixture() << 0 << kFixtureLine;
        // 17:02:11+01:00 is written as 16:02:11.000Z. The "A/B" code is kept and escaped as
        // "A\/B", and EUR is still added.
        QTest::newRow("offset fetch time written in UTC with milliseconds")
            << QStringList{QStringLiteral("--fetched-at"),
                           QStringLiteral("2025-01-15T17:02:11+01:00")}
            << QByteArray("<Cube time='d'><Cube currency='A/B' rate='2'/></Cube>") << 0
            << QByteArray("{\"date\":\"d\",\"fetchedAt\":\"2025-01-15T16:02:11.000Z\","
                          "\"perEuro\":{\"A\\/B\":2,\"EUR\":1}}\n");
        // The declared ISO-8859-1 encoding is honoured, so byte 0xE9 in the time attribute comes
        // out as UTF-8 "é".
        QTest::newRow("Latin-1 document")
            << at
            << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>"
                          "<Cube time='\xe9'><Cube currency='USD' rate='2'/></Cube>")
            << 0
            << QByteArray("{\"date\":\"\xc3\xa9\",\"fetchedAt\":\"2025-01-15T16:02:11.250Z\","
                          "\"perEuro\":{\"EUR\":1,\"USD\":2}}\n");
        // "1,05" is not read as a number, so no rate remains and nothing at all is printed, not
        // even EUR, with exit code 0.
        QTest::newRow("no rates: nothing")
            << at << QByteArray("<Cube time='d'><Cube currency='USD' rate='1,05'/></Cube>") << 0
            << QByteArray();
        QTest::newRow("empty input: nothing") << at << QByteArray() << 0 << QByteArray();
        // A space instead of "T" in the fetch time is rejected with exit code 2.
        QTest::newRow("lax fetch time")
            << QStringList{QStringLiteral("--fetched-at"), QStringLiteral("2025-01-15 16:02:11")}
            << fixture() << 2 << QByteArray();
        QTest::newRow("fetch time without value")
            << QStringList{QStringLiteral("--fetched-at")} << fixture() << 2 << QByteArray();
        // 23:30 at -01:00 is 00:30 UTC on the first day of year 10000, beyond what can be written,
        // so exit code 2.
        QTest::newRow("fetch time beyond year 9999 in UTC")
            << QStringList{QStringLiteral("--fetched-at"),
                           QStringLiteral("9999-12-31T23:30:00-01:00")}
            << fixture() << 2 << QByteArray();
        QTest::newRow("unexpected argument")
            << (QStringList(at) << QStringLiteral("extra")) << fixture() << 2 << QByteArray();
    }

    void ratesParse()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        TestSupport::checkProbe(QStringList{QStringLiteral("rates-parse")} << args, input, exitCode,
                                output);
    }

    void ratesParseDefaultsToNow()
    {
        // The window is widened by 1 ms on each side because the output keeps only milliseconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        const ProbeRun run = runProbe({QStringLiteral("rates-parse")}, fixture());
        const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.endsWith('\n'));
        const QJsonObject object = QJsonDocument::fromJson(run.out).object();
        const QString text = object.value(QStringLiteral("fetchedAt")).toString();
        // 24 characters is the length of "YYYY-MM-DDTHH:MM:SS.mmmZ".
        QVERIFY2(text.size() == 24 && text.endsWith(u'Z'), qPrintable(text));
        const auto fetchedAt = IsoDateTime::parse(text);
        QVERIFY(fetchedAt);
        QVERIFY(before <= *fetchedAt && *fetchedAt <= after);
        // Matches the fixture's 31 entries, EUR included.
        QCOMPARE(object.value(QStringLiteral("perEuro")).toObject().size(), 31);
    }
};

QTEST_GUILESS_MAIN(TestRatesCommands)
#include "tst_ratescommands.moc"
