/*
 * Formats doubles for display with ICU, for a given locale and a grouping choice. format() picks
 * one of three styles from the magnitude. formatter() hands back a per-thread cached
 * LocalizedNumberFormatter for that locale, grouping and style, building it on first use. The
 * UTF-16 result becomes a QString. If ICU fails, the shortest to_chars form is returned instead.
 */
#include "core/KeywordFormatter.h"

#include <unicode/numberformatter.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace KeywordFormatter {

namespace {

using icu::number::LocalizedNumberFormatter;

// UpToTwo is for magnitudes of 1 or more, UpToFour for those below 1, and Scientific for the very
// large or very small.
enum Style { UpToTwo, UpToFour, Scientific, StyleCount };

// Formatters are costly to build and cheap to use: each thread keeps those of
// the last few locales.
struct Formatters {
    QString locale;
    // Indexed by [grouping ? 1 : 0][style] and filled lazily.
    std::unique_ptr<LocalizedNumberFormatter> byStyle[2][StyleCount];
};

const LocalizedNumberFormatter &formatter(const QString &locale, bool grouping, Style style)
{
    // Each thread holds at most 8 locales. A hit is swapped to the front, and when the cache is
    // full the last entry is dropped with all its formatters. format() uses the returned reference
    // at once, before another lookup could drop it.
    thread_local std::vector<std::unique_ptr<Formatters>> cache;
    Formatters *entry = nullptr;
    for (size_t i = 0; i < cache.size(); ++i) {
        if (cache[i]->locale == locale) {
            if (i > 0) std::swap(cache[i], cache[0]); // most recent first
            entry = cache[0].get();
            break;
        }
    }
    if (!entry) {
        if (cache.size() >= 8) cache.pop_back();
        auto created = std::make_unique<Formatters>();
        created->locale = locale;
        cache.insert(cache.begin(), std::move(created));
        entry = cache[0].get();
    }
    auto &slot = entry->byStyle[grouping ? 1 : 0][style];
    if (!slot) {
        // The locale name is passed to ICU as a Latin-1 locale id.
        const QByteArray id = locale.toLatin1();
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

} // namespace

QString format(double value, const QString &locale, bool grouping)
{
    // -0.0 compares equal to 0, so this assignment turns it into +0.
    if (value == 0) value = 0; // never "-0"
    const double magnitude = std::fabs(value);
    Style style = magnitude < 1 ? UpToFour : UpToTwo;
    // For example, 0.5 uses UpToFour and gives "0.5", while 1234.5678 uses UpToTwo and gives
    // "1,234.57" in English with grouping. Both 2e15 and 0.00005 go Scientific, and 0 stays
    // UpToFour.
    if (magnitude >= 1e15 || (magnitude < 1e-4 && magnitude != 0)) style = Scientific;
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted =
        formatter(locale, grouping, style).formatDouble(value, status);
    if (U_FAILURE(status)) return plainDescription(value);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) return plainDescription(value);
    // ICU's buffer is UTF-16 like QChar, and the QString constructor copies it.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace KeywordFormatter
