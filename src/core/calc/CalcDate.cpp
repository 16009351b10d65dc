/*
 * Converts between unix times and ISO-like date-time texts. parse matches the text against one
 * regular expression and checks each part. It then applies an explicit offset by hand, or reads
 * the wall-clock time through CalcCalendar in the given zone. unixExpression strips a trailing
 * "<marker> unix" and passes the rest to parse. text goes the other way through
 * CalcCalendar::local. CalcCalendar counts seconds from 2001, so each direction shifts by
 * referenceToUnix.
 */
#include "core/calc/CalcDate.h"

#include "core/calc/CalcCalendar.h"
#include "core/calc/CalcWords.h"
#include "core/text/CharClass.h"
#include "core/text/IcuRegex.h"

#include <QVarLengthArray>

#include <cmath>

namespace CalcDate {

namespace {

// Decimal value of ASCII digits only (other scripts' digits are refused).
std::optional<int> asciiNumber(QStringView digits)
{
    // At most nine digits, so value * 10 never overflows an int.
    if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The offset of a zone text in seconds, or none when it names no zone.
std::optional<int> offsetZone(QStringView zone)
{
    // Apart from "Z", a zone is a sign and four digits with an optional colon: "+01:00" gives 3600
    // and "-0130" gives -5400.
    if (zone == u"Z") return 0;
    if (zone.size() < 3) return std::nullopt;
    const int sign = zone.front() == u'-' ? -1 : 1;
    QString rest = zone.sliced(1).toString();
    rest.remove(u':');
    if (rest.size() != 4) return std::nullopt;
    const auto hours = asciiNumber(QStringView(rest).first(2));
    const auto minutes = asciiNumber(QStringView(rest).last(2));
    if (!hours || !minutes) return std::nullopt;
    const int offset = sign * (*hours * 3600 + *minutes * 60);
    // Fixed-offset zones reach 18 hours either side of UTC (QTimeZone
    // stops at 14, so the offset is applied by hand).
    if (offset > 18 * 3600 || offset < -18 * 3600) return std::nullopt;
    return offset;
}

bool isMarker(const QString &lowered)
{
    return lowered == u"en" || lowered == u"in" || lowered == u"to" || lowered == u"vers" ||
           lowered == u"->";
}

} // namespace

const QTimeZone &utc()
{
    static const QTimeZone zone = QTimeZone::utc();
    return zone;
}

std::optional<double> unixExpression(QStringView text, const QTimeZone &timeZone)
{
    QVarLengthArray<QStringView, 8> words;
    qsizetype start = -1;
    // Only spaces and tabs separate words, and i == size closes the last word. Runs of separators
    // produce no empty words.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || text[i] == u' ' || text[i] == u'\t';
        if (separator && start >= 0) {
            words.append(text.sliced(start, i - start));
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    const qsizetype n = words.size();
    // At least one date word, the marker and "unix", as in "2025-03-01 to unix".
    if (n < 3) return std::nullopt;
    if (CalcWords::lowered(words[n - 1].toString()) != u"unix") return std::nullopt;
    if (!isMarker(CalcWords::lowered(words[n - 2].toString()))) return std::nullopt;
    // Date words are rejoined with single spaces, so a tab between date and time becomes the space
    // the pattern accepts.
    QString joined;
    for (qsizetype i = 0; i < n - 2; ++i) {
        if (i > 0) joined += u' ';
        joined += words[i];
    }
    return parse(joined, timeZone);
}

std::optional<double> parse(QStringView text, const QTimeZone &timeZone)
{
    // Groups 1 to 3 hold the date, 4 to 6 the time with optional seconds, and 7 the zone. The
    // pattern is compiled once.
    static const IcuRegex pattern(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ "
                                  u"T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?(Z|[+-]\\d{2}:?\\d{2})?$");
    const QStringView t = CharClass::trimmedHorizontal(text);
    IcuRegex::Matcher matcher(pattern, t);
    const auto m = matcher.matchesWhole();
    if (!m) return std::nullopt;
    const auto year = asciiNumber(m->captured(t, 1));
    const auto month = asciiNumber(m->captured(t, 2));
    const auto day = asciiNumber(m->captured(t, 3));
    if (!year || !month || !day) return std::nullopt;
    // Missing time groups count as 0, so "2025-03-01" alone is midnight.
    const auto part = [&](int group) -> std::optional<int> {
        return m->hasGroup(group) ? asciiNumber(m->captured(t, group)) : std::optional<int>(0);
    };
    const auto hour = part(4);
    const auto minute = part(5);
    const auto second = part(6);
    if (!hour || !minute || !second) return std::nullopt;
    // Out-of-range parts are refused rather than rolled over into the next
    // month, day or hour.
    const QDate date(*year, *month, *day);
    if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const qint64 msecsOfDay = (qint64(*hour) * 3600 + *minute * 60 + *second) * 1000;
    std::optional<int> offset;
    // An offset beyond 18 hours gives none here, so the time is read in the given zone instead.
    if (m->hasGroup(7)) offset = offsetZone(m->captured(t, 7));
    if (offset) {
        // Days since 1970 times 86400, plus the seconds of the day, minus the offset: "1970-01-01
        // 01:00+01:00" gives 0 + 3600 - 3600 = 0.
        const qint64 days = date.toJulianDay() - 2440588;
        return double(days * 86400 + msecsOfDay / 1000 - *offset);
    }
    // The calendar applies its gap and repeated-time rules. Its result, in seconds since 2001, is
    // shifted back to 1970 and rounded to a whole second.
    const auto instant = CalcCalendar(timeZone).instantAt(date, msecsOfDay);
    if (!instant) return std::nullopt;
    return std::round(*instant + CalcCalendar::referenceToUnix);
}

std::optional<QString> text(double seconds, bool utcFlag, const QTimeZone &timeZone)
{
    if (!std::isfinite(seconds)) return std::nullopt;
    const CalcCalendar calendar(utcFlag ? utc() : timeZone);
    // The fraction is dropped before conversion, so 59.9 shows :59 and -0.5 shows 1969-12-31
    // 23:59:59.
    const auto local = calendar.local(std::floor(seconds) - CalcCalendar::referenceToUnix);
    if (!local || !local->date.isValid()) return std::nullopt;
    // Years before year 1 count back from it, as the calendar's era does.
    const int year = local->date.year() < 0 ? -local->date.year() : local->date.year();
    // Seconds of the day split into fields: 3725 gives 01:02:05.
    const qint64 s = local->msecsOfDay / 1000;
    QString out =
        QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, local->date.month(),
                          local->date.day(), int(s / 3600), int(s / 60 % 60), int(s % 60));
    if (utcFlag) out += u" UTC";
    return out;
}

} // namespace CalcDate
