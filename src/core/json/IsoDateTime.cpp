/*
 * Reads and writes the strict ISO 8601 date-time form. parse checks the separators at fixed
 * positions and converts the digit fields, an optional fraction and a Z or ±hh:mm zone. It returns
 * a UTC QDateTime shifted by the offset. format turns the instant into UTC yyyy-MM-ddTHH:mm:ssZ
 * text, by day arithmetic for years 1 to 9999 and through QDateTime and asprintf for other years.
 * The two functions share no state.
 */
#include "core/json/IsoDateTime.h"

#include <QTimeZone>

namespace IsoDateTime {

namespace {

// Reads `count` decimal digits at `pos` as one number, or gives -1 when any unit is not an ASCII
// digit; the callers have already checked that the range lies inside `s`. For "07" it gives 0*10+7
// = 7.
int digits(QStringView s, qsizetype pos, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

std::optional<QDateTime> parse(QStringView s)
{
    // yyyy-MM-ddTHH:mm:ss = 19 characters before the fraction and the zone.
    if (s.size() < 20 || s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' ||
        s[16] != u':')
        return std::nullopt;
    // The separators were checked above, so each field sits at a fixed index; a non-digit in any
    // field makes it -1.
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype pos = 19;
    int msec = 0;
    // The first three fraction digits give milliseconds through a falling scale: ".25" gives 2*100
    // + 5*10 = 250. Later digits meet scale 0 and only move pos; a dot with no digit fails.
    if (s[pos] == u'.') {
        ++pos;
        const qsizetype fracStart = pos;
        int scale = 100;
        while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
            msec += (s[pos].unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == fracStart) return std::nullopt;
    }
    // A zone must follow, so "…:09" alone, or "…:09.5" with nothing after it, fails.
    if (pos >= s.size()) return std::nullopt;
    int offsetSeconds = 0;
    if (s[pos] == u'Z') {
        ++pos;
    } else if (s[pos] == u'+' || s[pos] == u'-') {
        // An offset is exactly six units and ends the text: "+05:30" passes, while "+0530" and
        // "+05:30x" fail.
        if (s.size() - pos != 6 || s[pos + 3] != u':') return std::nullopt;
        const int oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59) return std::nullopt;
        // East of UTC is positive: "+02:00" gives 7200 and "-05:30" gives -19800.
        offsetSeconds = (oh * 3600 + om * 60) * (s[pos] == u'-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // QDate and QTime refuse impossible values such as February 30, minute 60 or second 60.
    if (!date.isValid() || !time.isValid() || hour > 23) return std::nullopt;
    // Build in UTC, then shift by the offset: fixed offsets beyond what
    // QTimeZone accepts still parse.
    QDateTime utc(date, time, Qt::UTC);
    // Subtracting the offset gives the instant: 10:00 at +02:00 becomes 08:00 UTC.
    return utc.addSecs(-offsetSeconds);
}

QString format(const QDateTime &dateTime)
{
    // Every note's two times are written at each save: compute the UTC fields
    // from the instant instead of going through QDateTime's calendar and
    // asprintf.
    if (dateTime.isValid()) {
        const qint64 ms = dateTime.toMSecsSinceEpoch();
        // Floor division, so instants before 1970 round down. For example, ms = -1 gives secs =
        // -1, then days = -1 and daySecs = 86399, which is 23:59:59 on the day before the epoch.
        // Any milliseconds are dropped.
        const qint64 secs = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
        qint64 days = secs >= 0 ? secs / 86400 : -((86399 - secs) / 86400);
        const int daySecs = int(secs - days * 86400);
        // Days to a proleptic Gregorian date (H. Hinnant's civil_from_days).
        days += 719468;
        const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
        const unsigned doe = unsigned(days - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned day = doy - (153 * mp + 2) / 5 + 1;
        const unsigned month = mp < 10 ? mp + 3 : mp - 9;
        const qint64 year = qint64(yoe) + era * 400 + (month <= 2);
        // Only four-digit years take this path; other years, and invalid date-times, fall through
        // to the general path below.
        if (year >= 1 && year <= 9999) {
            // Exactly 20 units: 19 for the fields and separators plus the final Z. Each unit is
            // written in place through `d`.
            QString out(20, Qt::Uninitialized);
            char16_t *d = reinterpret_cast<char16_t *>(out.data());
            // Writes `value` right-aligned in `width` digits with leading zeros, last digit first:
            // 7 with width 2 gives "07". `d` then points past the field.
            auto put = [&d](unsigned value, int width) {
                for (int i = width - 1; i >= 0; --i) {
                    d[i] = char16_t(u'0' + value % 10);
                    value /= 10;
                }
                d += width;
            };
            put(unsigned(year), 4);
            *d++ = u'-';
            put(month, 2);
            *d++ = u'-';
            put(day, 2);
            *d++ = u'T';
            put(unsigned(daySecs / 3600), 2);
            *d++ = u':';
            put(unsigned(daySecs / 60 % 60), 2);
            *d++ = u':';
            put(unsigned(daySecs % 60), 2);
            *d = u'Z';
            return out;
        }
    }
    const QDateTime utc = dateTime.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

} // namespace IsoDateTime
