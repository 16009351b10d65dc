/*
 * Maps words to units and converts amounts between them. Three static tables are built once, on
 * first use: unit words with dimension, factor and offset; currency codes and symbols; and
 * lower-case currency words. named tries them in that order and keeps the word as typed as the
 * symbol. convert goes through the base unit for physical dimensions and through rates for
 * currencies.
 */
#include "core/calc/CalcUnit.h"

#include "core/calc/CalcWords.h"

#include <QHash>

#include <initializer_list>

namespace {

// One row of the unit table: a value v in the unit is v * factor + offset in the dimension's base
// unit.
struct Entry {
    CalcUnit::Dimension dimension;
    double factor;
    double offset;
};

const QHash<QString, Entry> &unitTable()
{
    // A function-local static is initialised once, even across threads.
    static const QHash<QString, Entry> table = [] {
        using D = CalcUnit::Dimension;
        QHash<QString, Entry> t;
        t.reserve(128);
        // Inserts each word of a group with the same entry; the assertion catches a word listed
        // twice, which would otherwise replace the earlier entry.
        const auto group = [&t](std::initializer_list<const char16_t *> words, D d, double factor,
                                double offset = 0) {
            for (const char16_t *w : words) {
                Q_ASSERT(!t.contains(QString::fromUtf16(w)));
                t.insert(QString::fromUtf16(w), Entry{d, factor, offset});
            }
        };
        // Keys match exactly, case included, so "Mbit" is a megabit while "mb" is a megabyte.
        group({u"mm"}, D::length, 0.001);
        group({u"cm"}, D::length, 0.01);
        group({u"dm"}, D::length, 0.1);
        group({u"m", u"metre", u"metres", u"meter", u"meters"}, D::length, 1);
        group({u"km"}, D::length, 1000);
        group({u"in", u"inch", u"inches", u"pouce", u"pouces"}, D::length, 0.0254);
        group({u"ft", u"foot", u"feet", u"pied", u"pieds"}, D::length, 0.3048);
        group({u"yd", u"yard", u"yards"}, D::length, 0.9144);
        group({u"mi", u"mile", u"miles"}, D::length, 1609.344);
        group({u"mg"}, D::mass, 0.000001);
        group({u"g"}, D::mass, 0.001);
        group({u"kg"}, D::mass, 1);
        group({u"t", u"tonne", u"tonnes"}, D::mass, 1000);
        group({u"lb", u"lbs", u"livre", u"livres"}, D::mass, 0.45359237);
        group({u"oz", u"once", u"onces"}, D::mass, 0.028349523125);
        group({u"ms"}, D::time, 0.001);
        group({u"s", u"sec", u"seconde", u"secondes", u"second", u"seconds"}, D::time, 1);
        group({u"min", u"minute", u"minutes"}, D::time, 60);
        group({u"h", u"hr", u"heure", u"heures", u"hour", u"hours"}, D::time, 3600);
        group({u"j", u"jour", u"jours", u"d", u"day", u"days"}, D::time, 86400);
        group({u"sem", u"semaine", u"semaines", u"week", u"weeks"}, D::time, 604800);
        // A month is an average Gregorian month, 365.2425 days * 86400 s / 12 = 2,629,746 s; a
        // year below is 365 days.
        group({u"mois", u"month", u"months"}, D::time, 2629746);
        group({u"an", u"ans", u"year", u"years"}, D::time, 31536000);
        group({u"B", u"o", u"octet", u"octets", u"byte", u"bytes"}, D::data, 1);
        group({u"bit", u"bits"}, D::data, 0.125);
        group({u"kbit"}, D::data, 125);
        group({u"Mbit"}, D::data, 125000);
        group({u"Gbit"}, D::data, 125000000);
        group({u"Tbit"}, D::data, 125000000000.0);
        group({u"kB", u"KB", u"kb", u"ko", u"Ko"}, D::data, 1000);
        group({u"MB", u"mb", u"Mo"}, D::data, 1000000);
        group({u"GB", u"gb", u"Go"}, D::data, 1000000000);
        group({u"TB", u"tb", u"To"}, D::data, 1e12);
        group({u"PB", u"Po"}, D::data, 1e15);
        group({u"KiB", u"Kio"}, D::data, 1024);
        group({u"MiB", u"Mio"}, D::data, 1048576);
        group({u"GiB", u"Gio"}, D::data, 1073741824.0);
        group({u"TiB", u"Tio"}, D::data, 1099511627776.0);
        group({u"PiB", u"Pio"}, D::data, 1125899906842624.0);
        // Temperatures go through kelvin: Celsius adds 273.15; Fahrenheit scales by 5/9, and its
        // offset puts 32 °F at 32 * 5/9 + 273.15 - 32 * 5/9 = 273.15 K.
        group({u"\u00B0C", u"C", u"degC"}, D::temperature, 1, 273.15);
        group({u"\u00B0F", u"F", u"degF"}, D::temperature, 5.0 / 9.0, 273.15 - 32.0 * (5.0 / 9.0));
        group({u"K"}, D::temperature, 1);
        // This count must follow every word added or removed above.
        Q_ASSERT(t.size() == 117);
        return t;
    }();
    return table;
}

const QHash<QString, QString> &currencyTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        // Each code maps to itself, so a code and a symbol both yield the code as the unit's
        // currency.
        for (const char *code :
             {"EUR", "USD", "JPY", "BGN", "CZK", "DKK", "GBP", "HUF", "PLN", "RON", "SEK",
              "CHF", "ISK", "NOK", "TRY", "AUD", "BRL", "CAD", "CNY", "HKD", "IDR", "ILS",
              "INR", "KRW", "MXN", "MYR", "NZD", "PHP", "SGD", "THB", "ZAR"})
            t.insert(QString::fromLatin1(code), QString::fromLatin1(code));
        // Symbols read the code entries just inserted, so these lines must stay after the loop.
        t.insert(QStringLiteral("\u20AC"), t.value(QStringLiteral("EUR")));
        t.insert(QStringLiteral("$"), t.value(QStringLiteral("USD")));
        t.insert(QStringLiteral("\u00A3"), t.value(QStringLiteral("GBP")));
        t.insert(QStringLiteral("\u00A5"), t.value(QStringLiteral("JPY")));
        return t;
    }();
    return table;
}

const QHash<QString, QString> &lowercaseCurrencies()
{
    // Looked up with the lowered form, so "Euro" or "EURO" find EUR here.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const auto words = [&t](std::initializer_list<const char *> list, const char *code) {
            for (const char *w : list)
                t.insert(QString::fromLatin1(w), QString::fromLatin1(code));
        };
        words({"eur", "euro", "euros"}, "EUR");
        words({"usd", "dollar", "dollars"}, "USD");
        words({"gbp"}, "GBP");
        words({"chf"}, "CHF");
        words({"jpy", "yen", "yens"}, "JPY");
        words({"cad"}, "CAD");
        words({"aud"}, "AUD");
        words({"cny"}, "CNY");
        words({"sek"}, "SEK");
        words({"nok"}, "NOK");
        words({"dkk"}, "DKK");
        return t;
    }();
    return table;
}

} // namespace

CalcUnit::CalcUnit(QString symbol, Dimension dimension, double factor, double offset,
                   std::optional<QString> code)
    : m_symbol(std::move(symbol)), m_code(std::move(code)), m_factor(factor), m_offset(offset),
      m_dimension(dimension)
{}

std::optional<CalcUnit> CalcUnit::named(const QString &word)
{
    const QString normalized = CalcWords::normalized(word);
    return named(word, normalized, CalcWords::lowered(normalized));
}

std::optional<CalcUnit> CalcUnit::named(const QString &word, const QString &normalized,
                                        const QString &lowered)
{
    const auto &units = unitTable();
    // The unit table wins over the currencies, and only the currency words use the lower-cased
    // form.
    if (const auto it = units.constFind(normalized); it != units.constEnd())
        return CalcUnit(word, it->dimension, it->factor, it->offset);
    const auto &codes = currencyTable();
    if (const auto it = codes.constFind(normalized); it != codes.constEnd())
        return CalcUnit(word, Dimension::currency, 1, 0, *it);
    const auto &words = lowercaseCurrencies();
    if (const auto it = words.constFind(lowered); it != words.constEnd())
        return CalcUnit(word, Dimension::currency, 1, 0, *it);
    return std::nullopt;
}

std::optional<double> CalcUnit::convert(double value, const CalcUnit &target,
                                        const std::optional<CurrencyRates> &rates) const
{
    if (m_dimension != target.m_dimension) return std::nullopt;
    // Through the base unit: 100 °C to °F is (100 + 273.15 - (273.15 - 160/9)) / (5/9) = 212, and
    // 5 km to m is 5 * 1000 / 1 = 5000.
    if (m_dimension != Dimension::currency)
        return (value * m_factor + m_offset - target.m_offset) / target.m_factor;
    if (!m_code || !target.m_code) return std::nullopt;
    // The same code converts without rates, so "$" to "USD" works before any rates are set.
    if (*m_code == *target.m_code) return value;
    if (!rates) return std::nullopt;
    return rates->convert(value, *m_code, *target.m_code);
}

// Hashes the fields operator== compares, so equal units hash alike; has_value keeps a missing code
// apart from an empty one.
size_t qHash(const CalcUnit &unit, size_t seed)
{
    // + 0.0 turns -0 into 0, so that equal values hash alike.
    return qHashMulti(seed, unit.m_symbol, int(unit.m_dimension), unit.m_factor + 0.0,
                      unit.m_offset + 0.0, unit.m_code.value_or(QString()),
                      unit.m_code.has_value());
}
