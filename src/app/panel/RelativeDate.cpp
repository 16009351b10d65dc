/*
 * Turns the gap between two moments into a French relative phrase through one shared ICU
 * formatter. It picks the unit from seconds within the same local day, and from calendar months
 * and days otherwise. It passes a negative count so the formatter words it as past. A failure to
 * build or use the formatter yields an empty string.
 */
#include "app/panel/RelativeDate.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <memory>

namespace RelativeDate {

namespace {

// One formatter for every row, built on first use (building takes a while).
const icu::RelativeDateTimeFormatter *formatter()
{
    static const std::unique_ptr<icu::RelativeDateTimeFormatter> shared = [] {
        UErrorCode error = U_ZERO_ERROR;
        auto f = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale("fr_FR"), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, error);
        // If the formatter cannot be built, a null pointer is kept and every later call returns an
        // empty string.
        if (U_FAILURE(error)) return std::unique_ptr<icu::RelativeDateTimeFormatter>();
        return f;
    }();
    return shared.get();
}

QString formatted(double offset, URelativeDateTimeUnit unit)
{
    const icu::RelativeDateTimeFormatter *f = formatter();
    if (!f) return QString();
    UErrorCode error = U_ZERO_ERROR;
    icu::UnicodeString out;
    f->format(offset, unit, out, error);
    if (U_FAILURE(error)) return QString();
    // ICU's UTF-16 buffer is copied into the `QString` with its explicit length; it need not be
    // null-terminated.
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace

QString format(const QDateTime &then, const QDateTime &now)
{
    const qint64 seconds = then.secsTo(now);
    // Zero or a negative gap, with `then` at or after `now`, is formatted as zero seconds.
    if (seconds <= 0) return formatted(0, UDAT_REL_UNIT_SECOND);
    const QDate thenDay = then.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    // Days are counted between local calendar dates, not in 24-hour blocks, so 23:50 to 00:10 the
    // next day is one day.
    const qint64 days = thenDay.daysTo(today);
    if (days <= 0) {
        if (seconds < 60) return formatted(-double(seconds), UDAT_REL_UNIT_SECOND);
        // Integer division truncates: 119 seconds gives 1 minute, and 7199 seconds gives 1 hour.
        if (seconds < 3600) return formatted(-double(seconds / 60), UDAT_REL_UNIT_MINUTE);
        return formatted(-double(seconds / 3600), UDAT_REL_UNIT_HOUR);
    }
    int months = (today.year() - thenDay.year()) * 12 + (today.month() - thenDay.month());
    // A month counts only once the day of the month is reached. Jan 31 to Mar 1 is 2 by year and
    // month, but is reduced to 1 because 1 < 31.
    if (today.day() < thenDay.day()) --months;
    if (months >= 12) return formatted(-double(months / 12), UDAT_REL_UNIT_YEAR);
    if (months >= 1) return formatted(-double(months), UDAT_REL_UNIT_MONTH);
    // Below a month, whole weeks come first: 10 days gives 1 week, and 6 days stays 6 days.
    if (days >= 7) return formatted(-double(days / 7), UDAT_REL_UNIT_WEEK);
    return formatted(-double(days), UDAT_REL_UNIT_DAY);
}

} // namespace RelativeDate
