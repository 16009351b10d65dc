/*
 * Checks EcbRates: parsing the daily rate XML into CurrencyRates, writing those rates in the JSON
 * cache form and decoding them back, the refresh rule and the feed address. parse is fed the
 * fixture file and small documents built with envelope, and each row states either the expected
 * date and rates, as a describe string, or that nothing is returned. The encoding tests compare
 * exact bytes, including key order and number and time formats, and roundTrip ties encode and
 * decode together. The fetch times come from kFetchedAt, whose 250 ms make the millisecond part of
 * the time format visible.
 */
#include "core/calc/EcbRates.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// Fixed fetch time that parse copies into its result and from which the needsRefresh ages are
// counted.
const QDateTime kFetchedAt(QDate(2025, 1, 15), QTime(16, 2, 11, 250), Qt::UTC);

// "CODE=rate" pairs in map order, for readable comparisons.
QString describe(const QMap<QString, double> &perEuro)
{
    // QMap iterates in key order, and 17 significant digits show the exact double, so 1.1 appears
    // as 1.1000000000000001.
    QStringList parts;
    for (auto it = perEuro.begin(); it != perEuro.end(); ++it)
        parts << it.key() + u'=' + QString::number(it.value(), 'g', 17);
    return parts.join(u' ');
}

QByteArray fixture()
{
    QFile file(TestSupport::dataPath(QStringLiteral("rates/eurofxref-daily.xml")));
    // A missing fixture stops the whole run instead of failing a single slot, since parseFixture
    // and roundTrip both need it.
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing rate fixture");
    return file.readAll();
}

QByteArray envelope(const QByteArray &cubes)
{
    // Wraps the given elements in the envelope's namespaces and an outer bare Cube, so rows only
    // spell out the time and rate elements.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
                      "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">"
                      "<Cube>") +
           cubes + "</Cube></gesmes:Envelope>";
}

} // namespace

class TestEcbRates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseFixture()
    {
        // The 31 entries count EUR, which always comes out at 1.
        const auto rates = EcbRates::parse(fixture(), kFetchedAt);
        QVERIFY(rates);
        QCOMPARE(rates->date, QStringLiteral("2025-01-15"));
        QCOMPARE(rates->fetchedAt, kFetchedAt);
        QCOMPARE(rates->perEuro.size(), 31);
        QCOMPARE(rates->perEuro.value(QStringLiteral("EUR")), 1.0);
        QCOMPARE(rates->perEuro.value(QStringLiteral("USD")), 1.0316);
        QCOMPARE(rates->perEuro.value(QStringLiteral("IDR")), 16855.12);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("date"); // null: no rates at all
        QTest::addColumn<QString>("perEuro");

        // A decimal comma and an empty rate are not numbers, and with no rate left the whole
        // document yields none even though its time was read.
        QTest::newRow("all rates unreadable")
            << envelope("<Cube time='2025-01-15'><Cube currency='USD' rate='1,05'/>"
                        "<Cube currency='JPY' rate=''/></Cube>")
            << QString() << QString();
        // A result needs both a time and at least one usable rate.
        QTest::newRow("rates but no time")
            << envelope("<Cube><Cube currency='USD' rate='1.05'/></Cube>") << QString()
            << QString();
        QTest::newRow("time but no rates")
            << envelope("<Cube time='2025-01-15'></Cube>") << QString() << QString();
        // The time and a rate may sit on the same element.
        QTest::newRow("one element with time, currency and rate")
            << envelope("<Cube time='2025-01-15' currency='USD' rate='1.1'/>") << "2025-01-15"
            << "EUR=1 USD=1.1000000000000001";
        // The last time seen wins, and a later rate for the same code overwrites the earlier one.
        QTest::newRow("later time and repeated code replace earlier ones")
            << envelope("<Cube time='2025-01-14'><Cube currency='USD' rate='1.1'/></Cube>"
                        "<Cube time='2025-01-15'><Cube currency='USD' rate='1.25'/></Cube>")
            << "2025-01-15"
            << "EUR=1 USD=1.25";
        // EUR is always 1 in the result, whatever the document gives for it.
        QTest::newRow("document's EUR replaced by 1")
            << envelope("<Cube time='d'><Cube currency='EUR' rate='2'/>"
                        "<Cube currency='GBP' rate='0.5'/></Cube>")
            << "d"
            << "EUR=1 GBP=0.5";
        // Only elements named exactly Cube with no prefix count, so CHF alone is kept; 0.94 shows
        // as 0.93999999999999995 at 17 digits.
        QTest::newRow("lower-case and prefixed names ignored")
            << envelope("<Cube time='2025-01-15'><cube currency='USD' rate='1.1'/>"
                        "<x:Cube currency='GBP' rate='0.8'/><CUBE currency='JPY' rate='160'/>"
                        "<Cube currency='CHF' rate='0.94'/></Cube>")
            << "2025-01-15"
            << "CHF=0.93999999999999995 EUR=1";
        // A time on a prefixed element is ignored, and without a time the rates under it give
        // nothing.
        QTest::newRow("prefixed time ignored")
            << envelope("<x:Cube time='2025-01-15'><Cube currency='CHF' rate='0.94'/></x:Cube>")
            << QString() << QString();
        // Prefixed attributes are skipped and the plain ones used, giving time b and rate 3.
        QTest::newRow("prefixed attributes ignored")
            << envelope("<Cube x:time='a' time='b'><Cube currency='CHF' x:rate='2' rate='3'/>"
                        "</Cube>")
            << "b"
            << "CHF=3 EUR=1";
        // An element needs both currency and rate to add an entry.
        QTest::newRow("currency without rate ignored")
            << envelope("<Cube time='t'><Cube currency='USD'/><Cube rate='2'/>"
                        "<Cube currency='GBP' rate='0.5'/></Cube>")
            << "t"
            << "EUR=1 GBP=0.5";
        // Values are checked after conversion: 1e999 overflows to infinity and 1e-999 underflows
        // to 0, so both are dropped along with 0, -1.5, -0, nan and inf, leaving only OK.
        QTest::newRow("rates that are not finite numbers above zero dropped")
            << envelope("<Cube time='t'><Cube currency='A' rate='0'/><Cube currency='B' "
                        "rate='-1.5'/><Cube currency='C' rate='nan'/><Cube currency='D' "
                        "rate='inf'/><Cube currency='E' rate='1e999'/><Cube currency='F' "
                        "rate='-0'/><Cube currency='G' rate='1e-999'/>"
                        "<Cube currency='OK' rate='2'/></Cube>")
            << "t"
            << "EUR=1 OK=2";
        // Dropping a bad rate leaves an earlier good rate for the same code in place.
        QTest::newRow("dropped rate keeps the earlier value of its code")
            << envelope("<Cube time='t'><Cube currency='USD' rate='1.5'/>"
                        "<Cube currency='USD' rate='0'/></Cube>")
            << "t"
            << "EUR=1 USD=1.5";
        // Accepted forms are a sign, a leading or trailing point, an exponent and hexadecimal
        // 0x1.8p1 = 1.5 × 2 = 3; refused are spaces on either side, an underscore, two signs and a
        // full-width digit. K's 600 zeros before 25 lie below double precision, so it rounds to
        // exactly 1.
        QTest::newRow("number forms")
            << envelope("<Cube time='t'><Cube currency='A' rate='+2.5'/><Cube currency='B' "
                        "rate='.5'/><Cube currency='C' rate='3.'/><Cube currency='D' "
                        "rate='1e2'/><Cube currency='E' rate='0x1.8p1'/><Cube currency='F' "
                        "rate=' 1'/><Cube currency='G' rate='1 '/><Cube currency='H' "
                        "rate='1_0'/><Cube currency='I' rate='+-1'/><Cube currency='J' "
                        "rate='１'/><Cube currency='K' rate='1." +
                        QByteArray(600, '0') + "25'/></Cube>")
            << "t"
            << "A=2.5 B=0.5 C=3 D=100 E=3 EUR=1 K=1";
        // Standard and numeric character references in attribute values are expanded before the
        // text is used.
        QTest::newRow("entity references in attributes")
            << envelope("<Cube time='a&amp;b'><Cube currency='&#85;SD' rate='1&#46;5'/></Cube>")
            << "a&b"
            << "EUR=1 USD=1.5";
        // A document cut off inside an attribute still returns the rates completed before the
        // break, and JPY is lost.
        QTest::newRow("truncated document keeps what was read")
            << QByteArray("<?xml version='1.0'?><Envelope><Cube><Cube time='2025-01-15'>"
                          "<Cube currency='USD' rate='1.1'/><Cube currency='GBP' rate='0.8'/>"
                          "<Cube currency='JPY' ra")
            << "2025-01-15"
            << "EUR=1 GBP=0.80000000000000004 USD=1.1000000000000001";
        // Text that breaks the XML after the rates does not discard them.
        QTest::newRow("garbage after the rates keeps what was read")
            << QByteArray("<Cube time='t'><Cube currency='USD' rate='2'/></Cube><<<>>>") << "t"
            << "EUR=1 USD=2";
        QTest::newRow("not XML") << QByteArray("{\"USD\": 1.1}") << QString() << QString();
        QTest::newRow("empty") << QByteArray() << QString() << QString();
        // The declared Latin-1 encoding is honoured, so the raw time bytes must come out as the
        // same text as the UTF-8 expected value.
        QTest::newRow("Latin-1 declared encoding")
            << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><Cube time='\xe9t\xe9'>"
                          "<Cube currency='USD' rate='2'/></Cube>")
            << QString::fromUtf8("\xc3\xa9t\xc3\xa9") << "EUR=1 USD=2";
        // Builds a UTF-16 document in which one currency code is replaced by a lone high
        // surrogate; the bytes are the QString's UTF-16 units as held in memory.
        QByteArray utf16 = QStringLiteral("<?xml version='1.0' encoding='UTF-16LE'?>"
                                          "<Cube time='t'><Cube currency='A' rate='2'/>"
                                          "<Cube currency='?' rate='3'/>"
                                          "<Cube currency='B' rate='4'/></Cube>")
                               .toUtf8();
        {
            QString text = QString::fromUtf8(utf16);
            // indexOf finds the quote before the question mark, so +1 lands on the question mark
            // itself.
            text[text.indexOf(u"'?'") + 1] = QChar(0xD800);
            utf16 = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        }
        // Reading stops at the bad character but keeps what came before: A and the time stay,
        // while B, which comes after, is lost.
        QTest::newRow("unpaired surrogate ends the reading") << utf16 << "t"
                                                             << "A=2 EUR=1";
        // A DTD stops parsing before the first Cube, so the entity r is never used and no rates
        // are returned.
        QTest::newRow("a DTD ends the reading, declared entities are never expanded")
            << QByteArray("<?xml version='1.0'?><!DOCTYPE Cube [<!ENTITY r '1.5'>]>"
                          "<Cube time='t'><Cube currency='USD' rate='&r;'/>"
                          "<Cube currency='GBP' rate='2'/></Cube>")
            << QString() << QString();
    }

    void parse()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, date);
        QFETCH(QString, perEuro);
        const auto rates = EcbRates::parse(document, kFetchedAt);
        // A null date marks a row that must yield no rates.
        if (date.isNull()) {
            QVERIFY(!rates);
            return;
        }
        QVERIFY(rates);
        QCOMPARE(rates->date, date);
        QCOMPARE(describe(rates->perEuro), perEuro);
        // parse stores the fetch time it is given without change.
        QCOMPARE(rates->fetchedAt, kFetchedAt);
    }

    void parseEntityBombEndsQuickly()
    {
        // Each entity from b to k holds ten references to the one before, so k would expand to 10
        // × 10^10 = 10^11 characters; parse must refuse it and return within a second.
        QByteArray document("<?xml version='1.0'?><!DOCTYPE Cube [<!ENTITY a 'aaaaaaaaaa'>");
        for (char c = 'b'; c <= 'k'; ++c) {
            const char previous = char(c - 1);
            document += QByteArray("<!ENTITY ") + c + " '" + QByteArray("&") + previous + ";" +
                        "&" + previous + ";" + "&" + previous + ";" + "&" + previous + ";" + "&" +
                        previous + ";" + "&" + previous + ";" + "&" + previous + ";" + "&" +
                        previous + ";" + "&" + previous + ";" + "&" + previous + ";" + "'>";
        }
        document += "]><Cube time='&k;'><Cube currency='USD' rate='1'/></Cube>";
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!EcbRates::parse(document, kFetchedAt));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    void encodeWritesTheCacheForm()
    {
        // The constructor adds EUR at 1, and the code A/B checks that the slash is escaped as \/.
        const CurrencyRates rates(QStringLiteral("2025-01-15"), kFetchedAt,
                                  {{QStringLiteral("USD"), 1.0316},
                                   {QStringLiteral("JPY"), 160},
                                   {QStringLiteral("A/B"), 0.5}});
        // The default form indents two spaces per level and sorts the keys; whole numbers are
        // written without a fraction, as 160 and 1.
        QCOMPARE(EcbRates::encode(rates),
                 QByteArray("{\n"
                            "  \"date\": \"2025-01-15\",\n"
                            "  \"fetchedAt\": \"2025-01-15T16:02:11.250Z\",\n"
                            "  \"perEuro\": {\n"
                            "    \"A\\/B\": 0.5,\n"
                            "    \"EUR\": 1,\n"
                            "    \"JPY\": 160,\n"
                            "    \"USD\": 1.0316\n"
                            "  }\n"
                            "}"));
        // Passing true gives the same content with no whitespace.
        QCOMPARE(EcbRates::encode(rates, true),
                 QByteArray("{\"date\":\"2025-01-15\",\"fetchedAt\":\"2025-01-15T16:02:11.250Z\","
                            "\"perEuro\":{\"A\\/B\":0.5,\"EUR\":1,\"JPY\":160,\"USD\":1.0316}}"));
    }

    void encodeSortsKeysByCodePoint()
    {
        // U+FF21 sorts after U+1F600's surrogates in UTF-16 but before it by code point.
        const QString wide(QChar(0xFF21));
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        const auto rates = CurrencyRates::fromStored(
            QStringLiteral("d"), kFetchedAt, {{emoji, 2.0}, {wide, 1.0}, {QStringLiteral("Z"), 3}});
        const QString json = QString::fromUtf8(EcbRates::encode(rates, true));
        // Each key appears once in the compact JSON, so their positions give the written order: Z,
        // then U+FF21, then the emoji.
        QVERIFY(json.indexOf(u'Z') < json.indexOf(wide));
        QVERIFY(json.indexOf(wide) < json.indexOf(emoji));
    }

    void encodeConvertsFetchTimeToUtc()
    {
        // Paris is UTC+1 in January, so 17:02:11.007 local becomes 16:02:11.007Z, with the 7 ms
        // padded to three digits.
        const QDateTime paris(QDate(2025, 1, 15), QTime(17, 2, 11, 7), QTimeZone("Europe/Paris"));
        const auto rates = CurrencyRates(QStringLiteral("d"), paris, {});
        QVERIFY(
            EcbRates::encode(rates, true).contains("\"fetchedAt\":\"2025-01-15T16:02:11.007Z\""));
    }

    void encodeRefuses_data()
    {
        // Each row holds one thing the cache form cannot write: a rate that is not finite, an
        // invalid fetch time, or a fetch time outside the years 1 to 9999.
        QTest::addColumn<double>("rate");
        QTest::addColumn<QDateTime>("fetchedAt");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << kFetchedAt;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << kFetchedAt;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << kFetchedAt;
        QTest::newRow("invalid fetch time") << 1.0 << QDateTime();
        QTest::newRow("year 10000") << 1.0 << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("year 0") << 1.0 << QDateTime(QDate(-1, 12, 31), QTime(0, 0), Qt::UTC);
    }

    void encodeRefuses()
    {
        QFETCH(double, rate);
        QFETCH(QDateTime, fetchedAt);
        const auto rates = CurrencyRates::fromStored(QStringLiteral("d"), fetchedAt,
                                                     {{QStringLiteral("USD"), rate}});
        // The failure must surface as an exception rather than as returned bytes.
        QVERIFY_THROWS_EXCEPTION(EcbRates::EncodeError, EcbRates::encode(rates));
    }

    void roundTrip()
    {
        auto rates = EcbRates::parse(fixture(), kFetchedAt);
        QVERIFY(rates);
        // The smallest subnormal double and 1/3 both need the full 17 digits, so exact equality
        // after the round trip shows that no precision is lost.
        rates->perEuro.insert(QStringLiteral("TINY"), 4.9406564584124654e-324);
        rates->perEuro.insert(QStringLiteral("THIRD"), 1.0 / 3.0);
        const auto decoded = EcbRates::decode(EcbRates::encode(*rates));
        QVERIFY(decoded);
        QCOMPARE(decoded->date, rates->date);
        QCOMPARE(decoded->perEuro, rates->perEuro);
        QCOMPARE(decoded->fetchedAt, rates->fetchedAt);
        // Equality of the whole CurrencyRates is checked as well as each field.
        QCOMPARE(*decoded, *rates);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QDateTime>("fetchedAt"); // invalid: decodes to none
        QTest::addColumn<QString>("perEuro");

        // Whole-second time that each accepted form or offset below must decode to.
        const QDateTime whole(QDate(2025, 1, 15), QTime(16, 2, 11), Qt::UTC);
        QTest::newRow("milliseconds")
            << QByteArray(R"({"date":"2025-01-15","fetchedAt":"2025-01-15T16:02:11.250Z",)"
                          R"("perEuro":{"USD":1.1,"EUR":1}})")
            << kFetchedAt << "EUR=1 USD=1.1000000000000001";
        // decode does not add EUR, so the result holds exactly the stored keys.
        QTest::newRow("whole seconds")
            << QByteArray(R"({"date":"2025-01-15","fetchedAt":"2025-01-15T16:02:11Z",)"
                          R"("perEuro":{"USD":1.1}})")
            << whole << "USD=1.1000000000000001";
        // An offset is converted to the same instant: 17:02:11+01:00 equals 16:02:11Z.
        QTest::newRow("offset")
            << QByteArray(R"({"date":"x","fetchedAt":"2025-01-15T17:02:11+01:00","perEuro":{}})")
            << whole << "";
        // Key order, whitespace and unknown keys do not matter, and an integer rate and an empty
        // date are both accepted.
        QTest::newRow("other layout, extra key, integer rate")
            << QByteArray("\n{ \"perEuro\" : { \"JPY\" : 160 } , \"extra\": [1],\n"
                          "  \"fetchedAt\" : \"2025-01-15T16:02:11Z\", \"date\" : \"\" }\n")
            << whole << "JPY=160";
        // The time must be a full date and time with T and a Z or an offset; other forms,
        // impossible days and numbers are refused.
        QTest::newRow("space instead of T")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15 16:02:11","perEuro":{}})")
            << QDateTime() << "";
        QTest::newRow("no zone")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15T16:02:11","perEuro":{}})")
            << QDateTime() << "";
        QTest::newRow("bare date")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15","perEuro":{}})") << QDateTime()
            << "";
        QTest::newRow("impossible day")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-02-30T16:02:11Z","perEuro":{}})")
            << QDateTime() << "";
        QTest::newRow("fetch time as number")
            << QByteArray(R"({"date":"d","fetchedAt":758649731,"perEuro":{}})") << QDateTime()
            << "";
        // date, fetchedAt and perEuro must each be present with the right JSON type, and every
        // rate must be a number.
        QTest::newRow("missing date")
            << QByteArray(R"({"fetchedAt":"2025-01-15T16:02:11Z","perEuro":{}})") << QDateTime()
            << "";
        QTest::newRow("missing perEuro")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15T16:02:11Z"})") << QDateTime()
            << "";
        QTest::newRow("null date")
            << QByteArray(R"({"date":null,"fetchedAt":"2025-01-15T16:02:11Z","perEuro":{}})")
            << QDateTime() << "";
        QTest::newRow("rate as text")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15T16:02:11Z",)"
                          R"("perEuro":{"USD":"1.1"}})")
            << QDateTime() << "";
        QTest::newRow("rate null")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15T16:02:11Z",)"
                          R"("perEuro":{"USD":null}})")
            << QDateTime() << "";
        QTest::newRow("perEuro array")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15T16:02:11Z","perEuro":[1]})")
            << QDateTime() << "";
        QTest::newRow("top-level array") << QByteArray("[]") << QDateTime() << "";
        // Anything after the closing brace makes the whole input invalid.
        QTest::newRow("trailing garbage")
            << QByteArray(R"({"date":"d","fetchedAt":"2025-01-15T16:02:11Z","perEuro":{}}x)")
            << QDateTime() << "";
        QTest::newRow("empty") << QByteArray() << QDateTime() << "";
    }

    void decode()
    {
        QFETCH(QByteArray, json);
        QFETCH(QDateTime, fetchedAt);
        QFETCH(QString, perEuro);
        const auto rates = EcbRates::decode(json);
        if (!fetchedAt.isValid()) {
            QVERIFY(!rates);
            return;
        }
        QVERIFY(rates);
        QCOMPARE(rates->fetchedAt, fetchedAt);
        QCOMPARE(describe(rates->perEuro), perEuro);
    }

    void needsRefresh_data()
    {
        QTest::addColumn<bool>("hasRates");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("expected");
        // With no rates a refresh is always needed.
        QTest::newRow("no rates") << false << qint64(0) << true;
        QTest::newRow("just fetched") << true << qint64(0) << false;
        // The limit is 43200 s: 43199.999 s is still fresh, and exactly 43200 s is due.
        QTest::newRow("43199 s") << true << qint64(43199000) << false;
        QTest::newRow("43199.999 s") << true << qint64(43199999) << false;
        QTest::newRow("43200 s") << true << qint64(43200000) << true;
        QTest::newRow("two days") << true << qint64(172800000) << true;
        // A fetch time later than now, even by 1 ms, counts as due.
        QTest::newRow("fetched 1 ms in the future") << true << qint64(-1) << true;
        QTest::newRow("fetched a year in the future") << true << -qint64(31536000000) << true;
    }

    void needsRefresh()
    {
        QFETCH(bool, hasRates);
        QFETCH(qint64, ageMs);
        QFETCH(bool, expected);
        std::optional<CurrencyRates> rates;
        if (hasRates) rates = CurrencyRates(QStringLiteral("d"), kFetchedAt, {});
        // now is kFetchedAt plus the row's age, so a negative age puts the fetch in the future.
        QCOMPARE(EcbRates::needsRefresh(rates, kFetchedAt.addMSecs(ageMs)), expected);
    }

    void url()
    {
        // Only the scheme, the path and the interval are checked, and the interval count matches
        // the 43200 s limit used by needsRefresh.
        QCOMPARE(EcbRates::url().scheme(), QStringLiteral("https"));
        QCOMPARE(EcbRates::url().path(), QStringLiteral("/stats/eurofxref/eurofxref-daily.xml"));
        QCOMPARE(EcbRates::refreshInterval.count(), 43200);
    }
};

QTEST_GUILESS_MAIN(TestEcbRates)
#include "tst_ecbrates.moc"
