/*
 * Checks the unit table behind CalcUnit::named, conversion between units (currencies included,
 * through a rate snapshot), equality and hashing of units, and the CalcContext values built from a
 * locale and the shared rate store. Each data-driven slot pairs a *_data table with a runner that
 * fetches one row and compares. sampleRates gives a fixed snapshot with USD at 1.1 and JPY at 160
 * per euro, and convert() uses it only when a row asks for rates. liveContextCopiesTheSnapshot
 * changes the process-wide CurrencyRateStore and leaves it empty when it ends.
 */
#include "core/calc/CalcContext.h"
#include "core/calc/CalcUnit.h"
#include "core/calc/CurrencyRateStore.h"

#include <QTest>

#include <cmath>

namespace {

// Turns a UTF-16 literal into a QString, so symbols such as the degree, euro and yen signs reach
// the unit lookup as exact code points.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Fixed snapshot with a fetch time at the epoch; the currency rows rely on these numbers, for
// example 11 USD / 1.1 = 10 EUR.
CurrencyRates sampleRates()
{
    return CurrencyRates(QStringLiteral("2025-01-15"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                         {{QStringLiteral("USD"), 1.1}, {QStringLiteral("JPY"), 160.0}});
}

} // namespace

// Unit words, conversions (currencies included) and the calculation context.
class TestCalcUnit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void named_data()
    {
        // Each row gives a typed word and what named() must return for it; factor, offset and code
        // matter only when dimension is not -1.
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("dimension"); // -1: not a unit
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("code");
        using D = CalcUnit::Dimension;
        // Lookup is case-sensitive here: the lower-case km and kb are units while KM, Km, Kg and
        // Kb are not, and mb means megabytes although mbit is refused next to Mbit.
        QTest::newRow("km") << "km" << int(D::length) << 1000.0 << 0.0 << "";
        QTest::newRow("KM") << "KM" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("Km") << "Km" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("Kg") << "Kg" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("in is the inch") << "in" << int(D::length) << 0.0254 << 0.0 << "";
        QTest::newRow("pieds") << "pieds" << int(D::length) << 0.3048 << 0.0 << "";
        QTest::newRow("miles") << "miles" << int(D::length) << 1609.344 << 0.0 << "";
        // Each of these single letters resolves to one meaning: t is the tonne, m the metre, min
        // the minute and d a day.
        QTest::newRow("t is the tonne") << "t" << int(D::mass) << 1000.0 << 0.0 << "";
        QTest::newRow("onces") << "onces" << int(D::mass) << 0.028349523125 << 0.0 << "";
        QTest::newRow("livres") << "livres" << int(D::mass) << 0.45359237 << 0.0 << "";
        QTest::newRow("m is the metre") << "m" << int(D::length) << 1.0 << 0.0 << "";
        QTest::newRow("min is the minute") << "min" << int(D::time) << 60.0 << 0.0 << "";
        // mois is 2629746 s, an average month of 30.436875 days, while an is a flat 365 days of
        // 31536000 s.
        QTest::newRow("mois") << "mois" << int(D::time) << 2629746.0 << 0.0 << "";
        QTest::newRow("an") << "an" << int(D::time) << 31536000.0 << 0.0 << "";
        QTest::newRow("d is a day") << "d" << int(D::time) << 86400.0 << 0.0 << "";
        QTest::newRow("B") << "B" << int(D::data) << 1.0 << 0.0 << "";
        QTest::newRow("b is not a unit") << "b" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("kb is kilobytes") << "kb" << int(D::data) << 1000.0 << 0.0 << "";
        QTest::newRow("Kb") << "Kb" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("mb is megabytes") << "mb" << int(D::data) << 1e6 << 0.0 << "";
        // Bit units are scaled to bytes: 1 Mbit = 1e6 / 8 = 125000 B, and 1 Tbit = 125e9 B.
        QTest::newRow("Mbit") << "Mbit" << int(D::data) << 125000.0 << 0.0 << "";
        QTest::newRow("mbit") << "mbit" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("Tbit") << "Tbit" << int(D::data) << 125e9 << 0.0 << "";
        QTest::newRow("Po") << "Po" << int(D::data) << 1e15 << 0.0 << "";
        // Binary prefixes use powers of 1024: PiB = 1024^5 = 1125899906842624 B and Kio = 1024 B.
        QTest::newRow("PiB") << "PiB" << int(D::data) << 1125899906842624.0 << 0.0 << "";
        QTest::newRow("Kio") << "Kio" << int(D::data) << 1024.0 << 0.0 << "";
        // Temperatures map to kelvin as value × factor + offset: degree C adds 273.15, and F uses
        // 5/9 with offset 255.3722…, so 32 F gives 32 × 5/9 + 255.3722 = 273.15 K.
        QTest::newRow("degree C") << str(u"\u00B0C") << int(D::temperature) << 1.0 << 273.15 << "";
        QTest::newRow("F") << "F" << int(D::temperature) << 5.0 / 9.0 << 255.3722222222222 << "";
        QTest::newRow("K") << "K" << int(D::temperature) << 1.0 << 0.0 << "";
        // The kelvin sign code point is accepted as K, while symbol() still returns the character
        // as typed.
        QTest::newRow("kelvin sign is K")
            << str(u"\u212A") << int(D::temperature) << 1.0 << 0.0 << "";
        // Currency units carry factor 1 and no offset; only they have a code, and that code is
        // what the rates are looked up by.
        QTest::newRow("euro sign") << str(u"\u20AC") << int(D::currency) << 1.0 << 0.0 << "EUR";
        QTest::newRow("yen sign") << str(u"\u00A5") << int(D::currency) << 1.0 << 0.0 << "JPY";
        QTest::newRow("Dollars") << "Dollars" << int(D::currency) << 1.0 << 0.0 << "USD";
        // Spelled-out codes are accepted in several casings for USD and CHF, but PLN is only
        // recognised in upper case.
        QTest::newRow("usd") << "usd" << int(D::currency) << 1.0 << 0.0 << "USD";
        QTest::newRow("USD") << "USD" << int(D::currency) << 1.0 << 0.0 << "USD";
        QTest::newRow("Chf") << "Chf" << int(D::currency) << 1.0 << 0.0 << "CHF";
        QTest::newRow("PLN") << "PLN" << int(D::currency) << 1.0 << 0.0 << "PLN";
        QTest::newRow("pln") << "pln" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("Pln") << "Pln" << -1 << 0.0 << 0.0 << "";
        QTest::newRow("YENS") << "YENS" << int(D::currency) << 1.0 << 0.0 << "JPY";
        // An empty word is not a unit.
        QTest::newRow("empty") << "" << -1 << 0.0 << 0.0 << "";
    }
    void named()
    {
        QFETCH(QString, word);
        QFETCH(int, dimension);
        QFETCH(double, factor);
        QFETCH(double, offset);
        QFETCH(QString, code);
        const auto unit = CalcUnit::named(word);
        // has_value must agree with the sentinel, so a unit for a -1 row and no unit for a real
        // one both fail.
        QCOMPARE(unit.has_value(), dimension >= 0);
        if (!unit) return;
        QCOMPARE(unit->symbol(), word); // the word as typed
        QCOMPARE(int(unit->dimension()), dimension);
        QCOMPARE(unit->factor(), factor);
        QCOMPARE(unit->offset(), offset);
        // The code is checked by value and by presence, so a currency must not return an empty
        // code and other units must return none.
        QCOMPARE(unit->code().value_or(QString()), code);
        QCOMPARE(unit->code().has_value(), !code.isEmpty());
    }

    void convert_data()
    {
        // Each row converts value from one word to another; withRates supplies sampleRates, and
        // NaN in expected means convert must give no result.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("withRates");
        QTest::addColumn<double>("expected"); // NaN: none
        const double none = std::nan("");
        // Time goes through seconds: 2629746 / 86400 = 30.436875 days.
        QTest::newRow("mois in jours") << 1.0 << "mois"
                                       << "jours" << false << 30.436875;
        QTest::newRow("an in jours") << 1.0 << "an"
                                     << "jours" << false << 365.0;
        // 32 F is 273.15 K, and removing the degree C offset of 273.15 leaves 0; the reverse row
        // gives 100 C = 373.15 K = 212 F.
        QTest::newRow("32 F in C") << 32.0 << str(u"\u00B0F") << str(u"\u00B0C") << false << 0.0;
        QTest::newRow("100 C in F") << 100.0 << "C"
                                    << "F" << false << 212.0;
        QTest::newRow("0 K in C") << 0.0 << "K" << str(u"\u00B0C") << false << -273.15;
        // 125000 B per Mbit divided by 125 ko requires ko to be 1000 B.
        QTest::newRow("Mbit in ko") << 1.0 << "Mbit"
                                    << "ko" << false << 125.0;
        // 1048576 B / 1e6 B = 1.048576.
        QTest::newRow("Mio in Mo") << 1.0 << "Mio"
                                   << "Mo" << false << 1.048576;
        QTest::newRow("km in m") << 5.0 << "km"
                                 << "m" << false << 5000.0;
        // Units of different dimensions never convert, even when rates are present.
        QTest::newRow("length in mass") << 1.0 << "m"
                                        << "kg" << true << none;
        // Two words for the same code convert one-to-one without any rates, while different codes
        // need a snapshot.
        QTest::newRow("same code without rates") << 5.0 << "EUR" << str(u"\u20AC") << false << 5.0;
        QTest::newRow("other code without rates") << 5.0 << "USD"
                                                  << "EUR" << false << none;
        // 11 USD / 1.1 = 10 EUR, and 10 EUR × 160 = 1600 JPY, so a rate between two foreign
        // currencies passes through the euro.
        QTest::newRow("usd to eur") << 11.0 << "USD"
                                    << "EUR" << true << 10.0;
        QTest::newRow("usd to jpy") << 11.0 << "USD"
                                    << "JPY" << true << 1600.0;
        // A code missing from the snapshot gives no result rather than a made-up rate.
        QTest::newRow("absent target") << 11.0 << "USD"
                                       << "ZAR" << true << none;
        QTest::newRow("currency to length") << 1.0 << "EUR"
                                            << "m" << true << none;
    }
    void convert()
    {
        QFETCH(double, value);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, withRates);
        QFETCH(double, expected);
        const auto source = CalcUnit::named(from);
        const auto target = CalcUnit::named(to);
        // Every row names words that named() must know, so a failed lookup stops the row before
        // convert is tested.
        QVERIFY(source && target);
        const std::optional<CurrencyRates> rates =
            withRates ? std::optional<CurrencyRates>(sampleRates()) : std::nullopt;
        const auto result = source->convert(value, *target, rates);
        if (std::isnan(expected)) {
            QVERIFY(!result);
        } else {
            QVERIFY(result);
            // The tolerance is 1e-9 relative, scaled by the larger of 1 and |expected|, so results
            // near zero such as 0 degree C get an absolute 1e-9; on failure the message shows the
            // result to 17 digits.
            QVERIFY2(std::fabs(*result - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)),
                     qPrintable(QString::number(*result, 'g', 17)));
        }
    }

    void unusableRates_data()
    {
        QTest::addColumn<double>("usd");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.1;
        QTest::newRow("nan") << std::nan("");
        QTest::newRow("infinite") << HUGE_VAL;
    }
    void unusableRates()
    {
        // Neither as source nor as target does a rate that is not a finite
        // number above zero give an amount.
        QFETCH(double, usd);
        // The constructor adds EUR at 1, so the USD rate is the only bad value and both directions
        // must fail on it.
        const std::optional<CurrencyRates> rates =
            CurrencyRates(QStringLiteral("d"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                          {{QStringLiteral("USD"), usd}});
        const auto dollar = CalcUnit::named(QStringLiteral("USD"));
        const auto euro = CalcUnit::named(QStringLiteral("EUR"));
        QVERIFY(!dollar->convert(1, *euro, rates));
        QVERIFY(!euro->convert(1, *dollar, rates));
    }

    void equalityAndHash()
    {
        const CalcUnit metre(QStringLiteral("m"), CalcUnit::Dimension::length, 1, 0);
        const CalcUnit metreWord(QStringLiteral("metre"), CalcUnit::Dimension::length, 1, 0);
        QVERIFY(!(metre == metreWord)); // the word matters
        // 0.0 and -0.0 compare equal as doubles, so the hash has to fold them together as well, or
        // equal units could land in different buckets.
        const CalcUnit zero(QStringLiteral("x"), CalcUnit::Dimension::mass, 1, 0.0);
        const CalcUnit negativeZero(QStringLiteral("x"), CalcUnit::Dimension::mass, 1, -0.0);
        QVERIFY(zero == negativeZero);
        QCOMPARE(qHash(zero, 7), qHash(negativeZero, 7));
        // A unit built without a code differs from one whose code is an empty string, because the
        // presence of the code takes part in equality.
        const CalcUnit noCode(QStringLiteral("EUR"), CalcUnit::Dimension::currency, 1, 0);
        const CalcUnit emptyCode(QStringLiteral("EUR"), CalcUnit::Dimension::currency, 1, 0,
                                 QString());
        QVERIFY(!(noCode == emptyCode));
        // Two lookups of the same word give equal units.
        QVERIFY(*CalcUnit::named(QStringLiteral("EUR")) == *CalcUnit::named(QStringLiteral("EUR")));
    }

    void isFrench_data()
    {
        // A locale counts as French only when its language part is exactly fr, whatever separator,
        // region or modifier follows it.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("french");
        QTest::newRow("fr") << "fr" << true;
        QTest::newRow("fr_FR") << "fr_FR" << true;
        QTest::newRow("fr_BE") << "fr_BE" << true;
        QTest::newRow("fr-CA") << "fr-CA" << true;
        QTest::newRow("fr_FR@euro") << "fr_FR@euro" << true;
        QTest::newRow("en_FR") << "en_FR" << false;
        QTest::newRow("fra is not fr") << "frr_DE" << false;
        QTest::newRow("no language") << "_FR" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("C") << "C" << false;
    }
    void isFrench()
    {
        QFETCH(QString, locale);
        QFETCH(bool, french);
        // isFrench is read from the locale string passed as the third argument; the time and
        // calendar play no part in it.
        const CalcContext context(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), CalcCalendar(),
                                  locale);
        QCOMPARE(context.isFrench(), french);
    }

    void liveContextCopiesTheSnapshot()
    {
        // CurrencyRateStore is process-wide; setting it and then clearing it shows that each live
        // context copies the rates current at its creation instead of reading the store later.
        CurrencyRateStore::set(sampleRates());
        const CalcContext first = CalcContext::live(QStringLiteral("fr_FR"));
        CurrencyRateStore::set(std::nullopt);
        const CalcContext second = CalcContext::live(QStringLiteral("en_US"));
        QVERIFY(first.rates && *first.rates == sampleRates());
        QVERIFY(!second.rates);
        QCOMPARE(first.locale, QStringLiteral("fr_FR"));
        // nowSeconds must match the current time as CalcCalendar counts it, within a minute to
        // allow for a slow run.
        QVERIFY(std::fabs(first.nowSeconds() -
                          CalcCalendar::referenceSeconds(QDateTime::currentDateTimeUtc())) < 60);
        // Live contexts use the system time zone for their calendar.
        QCOMPARE(first.calendar.timeZone(), QTimeZone::systemTimeZone());
    }
};

QTEST_GUILESS_MAIN(TestCalcUnit)
#include "tst_calcunit.moc"
