/*
 * Formats a double for display in a locale. styleOf() picks the style by magnitude: up to two
 * fraction digits, up to four below one, or scientific notation at the extremes. format() finds
 * the locale's entry in a per-thread cache. On the entry's first use for a plain style, it
 * compares a hand-written decimal formatter with ICU over fixed probe values, and enables the
 * shortcut only if every output matches. Finite plain-style values then use the shortcut; other
 * values, and any shortcut that yields empty text, use ICU formatters built lazily per grouping
 * and style. Detail::formatWithIcu always takes the ICU path.
 */
#include "core/eval/KeywordFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/numberformatter.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace KeywordFormatter {

namespace {

using icu::number::LocalizedNumberFormatter;

enum Style { UpToTwo, UpToFour, Scientific, StyleCount };

Style styleOf(double magnitude)
{
    // 0.00015 gets four digits, 0.00005 goes scientific, 2.345 gets two, and 1e15 goes scientific.
    // Zero is kept out of scientific notation.
    if (magnitude >= 1e15 || (magnitude < 1e-4 && magnitude != 0)) return Scientific;
    return magnitude < 1 ? UpToFour : UpToTwo;
}

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// The plain styles written directly: the shortest decimal of the number,
// rounded half to even, grouped by threes. Used for a locale only when it
// gives ICU's text on every probe value (digits 0-9, groups of three, one
// separator), since ICU costs about a microsecond per number.
struct Shortcut {
    bool enabled = false;
    QString decimal, group, minus;

    QString format(double value, int maxFraction, bool grouping) const
    {
        char buf[400];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
        if (r.ec != std::errc()) return {};
        std::string digits(buf, r.ptr);
        const size_t point = digits.find('.');
        std::string integer = digits.substr(0, point);
        std::string fraction =
            point == std::string::npos ? std::string() : digits.substr(point + 1);
        if (int(fraction.size()) > maxFraction) {
            const char next = fraction[size_t(maxFraction)];
            const bool restNonZero =
                fraction.find_first_not_of('0', size_t(maxFraction) + 1) != std::string::npos;
            fraction.resize(size_t(maxFraction));
            const char last = maxFraction > 0 ? fraction.back() : integer.back();
            // Half to even on the shortest digits. With two places, 2.345 keeps the even '4' and
            // gives 2.34, while 2.355 rounds its odd '5' up to 2.36. 999.995 carries through "99"
            // into the integer part and becomes 1000.
            if (next > '5' || (next == '5' && (restNonZero || (last - '0') % 2 == 1))) {
                // Add one unit in the last kept place, carrying leftwards.
                int i = int(fraction.size()) - 1;
                for (; i >= 0 && fraction[size_t(i)] == '9'; --i)
                    fraction[size_t(i)] = '0';
                if (i >= 0) {
                    ++fraction[size_t(i)];
                } else {
                    int j = int(integer.size()) - 1;
                    for (; j >= 0 && integer[size_t(j)] == '9'; --j)
                        integer[size_t(j)] = '0';
                    if (j >= 0)
                        ++integer[size_t(j)];
                    else
                        integer.insert(integer.begin(), '1');
                }
            }
        }
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        QString text;
        text.reserve(qsizetype(integer.size() + fraction.size()) + 8);
        // A value that rounds to zero prints without a minus sign.
        if (value < 0 && (integer != "0" || !fraction.empty())) text += minus;
        for (size_t i = 0; i < integer.size(); ++i) {
            // A separator goes before every digit that has a multiple of three digits after it, so
            // 1234567 becomes 1,234,567 in an English-style locale.
            if (grouping && i > 0 && (integer.size() - i) % 3 == 0) text += group;
            text += QLatin1Char(integer[i]);
        }
        if (!fraction.empty()) {
            text += decimal;
            text += QLatin1StringView(fraction.data(), qsizetype(fraction.size()));
        }
        return text;
    }
};

// Formatters are costly to build and cheap to use: each thread keeps those of
// the last few locales.
struct Formatters {
    QString locale;
    // Indexed by [grouping ? 1 : 0][style]. Each slot is built on its first use.
    std::unique_ptr<LocalizedNumberFormatter> byStyle[2][StyleCount];
    Shortcut shortcut;
    bool shortcutChecked = false;
};

Formatters &formattersFor(const QString &locale)
{
    thread_local std::vector<std::unique_ptr<Formatters>> cache;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i]->locale == locale) {
            // A hit is swapped to the front, so the entry that was at the front takes the hit's
            // old slot.
            if (i > 0) std::swap(cache[i], cache[0]); // most recent first
            return *cache[0];
        }
    }
    // At most eight locales are kept per thread. The entry at the back is dropped first.
    if (cache.size() >= 8) cache.pop_back();
    auto created = std::make_unique<Formatters>();
    created->locale = locale;
    cache.insert(cache.begin(), std::move(created));
    // The entry lives on the heap behind a unique_ptr, so reordering the vector does not move it.
    return *cache[0];
}

const LocalizedNumberFormatter &formatter(Formatters &entry, bool grouping, Style style)
{
    auto &slot = entry.byStyle[grouping ? 1 : 0][style];
    if (!slot) {
        const QByteArray id = entry.locale.toLatin1();
        auto f = icu::number::NumberFormatter::withLocale(icu::Locale(id.constData()))
                     .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
        switch (style) {
        case UpToTwo:
            f = f.precision(icu::number::Precision::minMaxFraction(0, 2));
            break;
        case UpToFour:
            f = f.precision(icu::number::Precision::minMaxFraction(0, 4));
            break;
        default:
            f = f.notation(icu::number::Notation::scientific())
                    .precision(icu::number::Precision::minMaxFraction(0, 3));
            break;
        }
        slot = std::make_unique<LocalizedNumberFormatter>(std::move(f));
    }
    return *slot;
}

QString plainDescription(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString icuFormat(Formatters &entry, double value, bool grouping, Style style)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted =
        formatter(entry, grouping, style).formatDouble(value, status);
    // If ICU fails, the text is the shortest round-trip form from to_chars, without localisation.
    if (U_FAILURE(status)) return plainDescription(value);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) return plainDescription(value);
    return fromIcu(text);
}

void checkShortcut(Formatters &entry)
{
    // The flag is set before any check, so a failure leaves the shortcut disabled and the check is
    // not repeated for this entry.
    entry.shortcutChecked = true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale(entry.locale.toLatin1().constData()),
                                            status);
    if (U_FAILURE(status)) return;
    Shortcut s;
    s.decimal = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    s.group = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    s.minus = fromIcu(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
    // The probes cover grouping at several lengths, negative values, half-even ties, carries that
    // add a digit, the style boundaries and a value near 1e15. Any mismatch, with or without
    // grouping, leaves the shortcut off.
    static const double probes[] = {0,         1,
                                    12,        123,
                                    1234,      12345,
                                    123456,    1234567,
                                    -1234.5,   -0.25,
                                    0.5,       0.12345,
                                    0.00015,   2.345,
                                    2.355,     999.995,
                                    99999.995, 0.99995,
                                    1000000,   -987654321.123,
                                    0.0001,    123456789012345.6};
    for (double v : probes) {
        // Each probe is compared in the same style and with the same digit count that format()
        // would use.
        const Style style = styleOf(std::fabs(v));
        const int digits = style == UpToFour ? 4 : 2;
        for (bool grouping : {false, true})
            if (s.format(v, digits, grouping) != icuFormat(entry, v, grouping, style)) return;
    }
    s.enabled = true;
    entry.shortcut = std::move(s);
}

} // namespace

QString format(double value, const QString &locale, bool grouping)
{
    // -0 compares equal to 0, so this assignment turns it into +0.
    if (value == 0) value = 0; // never "-0"
    const Style style = styleOf(std::fabs(value));
    Formatters &entry = formattersFor(locale);
    // Infinities, NaN and scientific values always go to ICU.
    if (style != Scientific && std::isfinite(value)) {
        if (!entry.shortcutChecked) checkShortcut(entry);
        if (entry.shortcut.enabled) {
            QString text = entry.shortcut.format(value, style == UpToFour ? 4 : 2, grouping);
            // An empty text from a failed to_chars falls back to ICU below.
            if (!text.isEmpty()) return text;
        }
    }
    return icuFormat(entry, value, grouping, style);
}

namespace Detail {

QString formatWithIcu(double value, const QString &locale, bool grouping)
{
    // Same normalisation and style choice as format(), but never the shortcut.
    if (value == 0) value = 0;
    return icuFormat(formattersFor(locale), value, grouping, styleOf(std::fabs(value)));
}

} // namespace Detail

} // namespace KeywordFormatter
