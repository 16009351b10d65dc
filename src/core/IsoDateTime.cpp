/*
 * Parses and writes timestamps laid out as yyyy-MM-ddTHH:mm:ss, with an optional fraction and a
 * "Z" or "±HH:MM" zone. parse() checks the fixed layout first, then the digits, then the calendar,
 * and yields a UTC QDateTime. format() always writes whole UTC seconds with a trailing "Z" and
 * drops any fraction.
 */
#include "core/IsoDateTime.h"

#include <QTimeZone>

namespace IsoDateTime {

namespace {

// Reads `count` decimal digits at `pos` as one number, or gives -1 on any non-digit so that
// callers can test every field at once; the caller keeps `pos + count` within the string.
int digits(QStringView s, qsizetype pos, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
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
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype pos = 19;
    int msec = 0;
    if (s[pos] == u'.') {
        ++pos;
        const qsizetype fracStart = pos;
        // Fraction digits weigh 100, 10, then 1 ms: ".5" gives 500 ms, and ".123456" gives 123 ms
        // because the scale reaches 0 after the third digit.
        int scale = 100;
        while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
            msec += (s[pos].unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == fracStart)
            return std::nullopt;
    }
    // A zone is required, so a text ending at the seconds or at the fraction fails.
    if (pos >= s.size())
        return std::nullopt;
    int offsetSeconds = 0;
    if (s[pos] == u'Z') {
        ++pos;
    } else if (s[pos] == u'+' || s[pos] == u'-') {
        // The offset must be exactly "+HH:MM" or "-HH:MM" and must end the string.
        if (s.size() - pos != 6 || s[pos + 3] != u':')
            return std::nullopt;
        const int oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
        if (oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        // For example, "-05:30" gives -19800, and addSecs(19800) below turns that local time into
        // UTC.
        offsetSeconds = (oh * 3600 + om * 60) * (s[pos] == u'-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    // QDate rejects impossible days such as February 30 and QTime rejects 60 seconds, so both are
    // checked after the layout.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid() || hour > 23)
        return std::nullopt;
    // Build in UTC, then shift by the offset: fixed offsets beyond what
    // QTimeZone accepts still parse.
    QDateTime utc(date, time, Qt::UTC);
    return utc.addSecs(-offsetSeconds);
}

QString format(const QDateTime &dateTime)
{
    const QDateTime utc = dateTime.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

} // namespace IsoDateTime
