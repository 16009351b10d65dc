/*
 * Formats a wall-clock date and time with ICU, using a pattern chosen per locale from a skeleton
 * for each template. Formatters are built lazily and cached per thread, up to eight locales, with
 * the latest used near the front. Both the date and the formatter's calendar are taken as GMT, so
 * the wall-clock fields print unchanged without any zone conversion.
 */
#include "core/calc/CalcDateFormatter.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <vector>

namespace CalcDateFormatter {

namespace {

constexpr qint64 unixEpochJulianDay = 2440588;
constexpr double msPerDay = 86400000.0;

struct Formatters {
    QString locale;
    // One formatter per template, indexed by the template's integer value. A slot stays null until
    // first use, or while building fails.
    std::unique_ptr<icu::SimpleDateFormat> byTemplate[3];
};

std::unique_ptr<icu::SimpleDateFormat> build(const icu::Locale &locale, const char16_t *skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Any ICU failure gives null, and format then returns none.
    if (U_FAILURE(status)) return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    // GMT, and Gregorian all the way back, as the calculator's calendar is.
    auto calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
    if (U_FAILURE(status)) return nullptr;
    // The lowest finite double as the change date means the Julian calendar never applies.
    calendar->setGregorianChange(-1.7976931348623157e308, status);
    if (U_FAILURE(status)) return nullptr;
    format->adoptCalendar(calendar.release());
    return format;
}

icu::SimpleDateFormat *formatter(const QString &locale, Template which)
{
    // Each thread keeps its own cache, so no locking is needed.
    thread_local std::vector<std::unique_ptr<Formatters>> cache;
    size_t i = 0;
    while (i < cache.size() && cache[i]->locale != locale)
        ++i;
    if (i == cache.size()) {
        // With eight locales cached, the last entry is dropped before the new one goes to the
        // front.
        if (cache.size() >= 8) cache.pop_back();
        auto created = std::make_unique<Formatters>();
        created->locale = locale;
        cache.insert(cache.begin(), std::move(created));
        i = 0;
    } else if (i > 0) {
        // A hit swaps places with the front entry rather than shifting the others down.
        std::swap(cache[i], cache[0]);
        i = 0;
    }
    auto &slot = cache[0]->byTemplate[int(which)];
    // A failed build leaves the slot null, so the next call for that template tries again.
    if (!slot) {
        static constexpr const char16_t *skeletons[3] = {u"EEEdMMMyyyy", u"EEEdMMMyyyyjjmm",
                                                         u"jjmm"};
        slot = build(icu::Locale(locale.toLatin1().constData()), skeletons[int(which)]);
    }
    return slot.get();
}

} // namespace

std::optional<QString> format(QDate date, qint64 msecsOfDay, Template which, const QString &locale)
{
    if (!date.isValid()) return std::nullopt;
    icu::SimpleDateFormat *f = formatter(locale, which);
    if (!f) return std::nullopt;
    // Days since 1970 times milliseconds per day, plus the milliseconds of the day, as ICU's
    // milliseconds since 1970.
    const UDate instant =
        double(date.toJulianDay() - unixEpochJulianDay) * msPerDay + double(msecsOfDay);
    icu::UnicodeString text;
    icu::FieldPosition position;
    f->format(instant, text, position);
    if (text.isBogus()) return std::nullopt;
    // UnicodeString holds UTF-16, the same units as QChar, so the buffer is copied as it is.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace CalcDateFormatter
