// Dates, clock times, spans and elapsed time: the temporal operations of
// CalcParser. Calendar arithmetic goes through the context's CalcCalendar.
#include "core/calc/CalcParser.h"

#include "core/calc/CalcMath.h"

#include <cmath>

using namespace CalcParserWords;
using Temporal = CalcValue::Temporal;
using Component = CalcCalendar::Component;

namespace {

constexpr double secondsPerDay = 86400;

// A clock time brought into [0, 86400).
double wrapClock(double seconds)
{
    // std::fmod keeps the sign of its argument, so a negative result is lifted by one day. For
    // example, -3600 becomes 82800, which is 23:00.
    double r = std::fmod(seconds, secondsPerDay);
    if (r < 0) r += secondsPerDay;
    return r;
}

// A non-temporal value with a time unit, such as "2 h".
bool isTimeQuantity(const CalcValue &v)
{
    return !v.temporal && v.unit && v.unit->dimension() == CalcUnit::Dimension::time;
}

} // namespace

// The clock is read once per parser and cached in the mutable m_now. Every use in one expression
// then sees the same instant, and readsClock() reports the read.
double CalcParser::now() const
{
    if (!m_now) m_now = m_context.nowSeconds();
    return *m_now;
}

// For example, 5400 seconds gives 1.5 h, shown in clock style.
CalcValue CalcParser::clockDuration(double seconds)
{
    static const CalcUnit hours = *CalcUnit::named(QStringLiteral("h"));
    CalcValue value(seconds / 3600, hours);
    value.clockStyle = true;
    return value;
}

// Without a year, the year of today in the context's calendar is used. inferredYear records this,
// so elapsed and span may move the date by a year.
CalcValue CalcParser::makeDate(qint64 day, int month, std::optional<qint64> year) const
{
    qint64 y;
    if (year) {
        y = *year;
    } else {
        const auto today = m_context.calendar.dateOf(now());
        if (!today) fail();
        y = today->year();
    }
    // QDate refuses what the calendar would roll over (31 April, 29 February
    // of a common year, day 0, day 32): those fail rather than move.
    if (day < 1 || day > 31 || month < 1 || month > 12 || y < -400000 || y > 400000) fail();
    const QDate date(int(y), month, int(day));
    const auto start = m_context.calendar.startOfDay(date);
    if (!start) fail();
    // The value's number is the instant at which that day starts.
    CalcValue value(*start);
    value.temporal = Temporal::date;
    value.inferredYear = !year;
    return value;
}

// Returns no value rather than failing, both for a word that is not a day word and when the
// calendar cannot place today. "now" gives a date-time, and the other day words give the start of
// today moved by the word's day offset.
std::optional<CalcValue> CalcParser::relativeDay(const QString &word) const
{
    const Info *info = CalcParserWords::find(word);
    if (!info || !(info->flags & (RelativeDay | Now))) return std::nullopt;
    if (info->flags & Now) {
        CalcValue value(now());
        value.temporal = Temporal::dateTime;
        return value;
    }
    const auto today = m_context.calendar.dateOf(now());
    if (!today) return std::nullopt;
    const auto start = m_context.calendar.startOfDay(today->addDays(info->days));
    if (!start) return std::nullopt;
    CalcValue value(*start);
    value.temporal = Temporal::date;
    return value;
}

// A number counts because an hour quantity can be read as a time of day by asPoint.
bool CalcParser::isPointToken(qsizetype index) const
{
    const CalcToken *t = tokenAt(index);
    if (!t) return false;
    switch (t->kind) {
    case CalcToken::Kind::number:
    case CalcToken::Kind::clock:
    case CalcToken::Kind::date:
        return true;
    case CalcToken::Kind::ident:
        return (wordFlags(index) & (RelativeDay | Now)) != 0;
    default:
        return false;
    }
}

// Hours are recognised by a time unit with factor 3600. clockStyle is excluded so that a computed
// duration is not read back as a time of day.
std::optional<CalcValue> CalcParser::asPoint(const CalcValue &value)
{
    if (value.temporal) return value;
    // An hour quantity from 0 to 24 is a time of day ("9 h" is 09:00).
    if (value.unit && value.unit->dimension() == CalcUnit::Dimension::time &&
        value.unit->factor() == 3600 && !value.clockStyle && value.number >= 0 &&
        value.number <= 24) {
        CalcValue clock(value.number * 3600);
        clock.temporal = Temporal::clock;
        return clock;
    }
    return std::nullopt;
}

CalcValue CalcParser::addTemporal(const CalcValue &a, const CalcValue &b, bool subtract) const
{
    // "2 jours + 12/3" is "12/3 + 2 jours"; subtraction is never swapped.
    const bool swap = !subtract && !a.temporal && b.temporal;
    const CalcValue &p = swap ? b : a;
    const CalcValue &d = swap ? a : b;
    // After the swap, p must be the time point. A percent amount always fails.
    if (!p.temporal || d.isPercent) fail();
    const double s = subtract ? -1 : 1;

    if (*p.temporal == Temporal::clock) {
        if (d.temporal == Temporal::clock) {
            // Two clock times subtract to a signed duration: 10:00 - 12:00 gives -2 h. Two clock
            // times add with wrapping.
            if (subtract) return clockDuration(p.number - d.number);
            return p.withNumber(wrapClock(p.number + d.number));
        }
        if (isTimeQuantity(d)) {
            // The amount is turned into seconds through the unit's factor and offset, then
            // wrapped. For 23:00 + 2 h, 82800 + 7200 = 90000, which wraps to 3600, or 01:00.
            return p.withNumber(
                wrapClock(p.number + s * (d.number * d.unit->factor() + d.unit->offset())));
        }
        fail();
    }

    // p is a date or a date-time.
    if (isTimeQuantity(d)) return shift(p, s * d.number, *d.unit);
    if (d.temporal == Temporal::clock) {
        if (*p.temporal != Temporal::date || subtract) fail();
        // The clock time is read on that day's wall clock, so that it is right
        // on days when the clocks change.
        const auto day = m_context.calendar.dateOf(p.number);
        const auto seconds = CalcMath::toInt64(d.number);
        // The clock time must be a whole number of seconds within ten days either way. instantAt
        // takes milliseconds.
        if (!day || !seconds || *seconds > 10 * 86400 || *seconds < -10 * 86400) fail();
        const auto instant = m_context.calendar.instantAt(*day, *seconds * 1000);
        if (!instant) fail();
        CalcValue result = p.withNumber(*instant);
        result.temporal = Temporal::dateTime;
        return result;
    }
    // A point minus a point gives a day count when both are dates, otherwise a signed duration in
    // hours.
    if (d.temporal) {
        if (!subtract) fail();
        if (*p.temporal == Temporal::date && *d.temporal == Temporal::date)
            return daysValue(daysBetween(d.number, p.number));
        return clockDuration(p.number - d.number);
    }
    fail();
}

// The amount is rounded only to test whether it is whole. A whole count of the unit with factor
// 2629746 or 31536000 moves by calendar months or years. Any other amount moves by whole days when
// it comes to whole days, otherwise by seconds.
CalcValue CalcParser::shift(const CalcValue &value, double amount, const CalcUnit &unit) const
{
    const double f = unit.factor();
    const double n = CalcMath::roundHalfAway(amount);
    Component component;
    std::optional<qint64> count;
    bool asDay = value.temporal == Temporal::date;
    Temporal kind = *value.temporal;
    if (f == 2629746 && amount == n) {
        component = Component::months;
        count = CalcMath::toInt64(n);
    } else if (f == 31536000 && amount == n) {
        component = Component::years;
        count = CalcMath::toInt64(n);
    } else {
        const double seconds = amount * f;
        const double days = seconds / secondsPerDay;
        if (CalcMath::isWhole(days)) {
            component = Component::days;
            count = CalcMath::toInt64(days);
        } else {
            component = Component::seconds;
            // A date moved by part of a day becomes a date-time: a date + 36 h gives 1.5 days, so
            // the date moves by 129600 seconds, whereas a date + 48 h moves by 2 days and stays a
            // date.
            count = CalcMath::roundedInt64(seconds);
            asDay = false;
            kind = Temporal::dateTime;
        }
    }
    // The count fails when it does not fit in 64 bits.
    if (!count) fail();
    CalcValue result = value.withNumber(instant(value.number, component, *count, asDay));
    // Once the date has been moved, its year no longer counts as inferred.
    result.inferredYear = false;
    result.temporal = kind;
    return result;
}

double CalcParser::instant(double base, Component component, qint64 n, bool asDay) const
{
    const auto result = m_context.calendar.adding(base, component, n, asDay);
    if (!result) fail();
    return *result;
}

qint64 CalcParser::daysBetween(double a, double b) const
{
    // When the calendar cannot count the days, the result is 0 days rather than a failure.
    return m_context.calendar.daysBetween(a, b).value_or(0);
}

CalcValue CalcParser::daysValue(qint64 days) const
{
    // 1 and -1 take the singular unit name; every other count, 0 included, takes the plural.
    const bool one = days == 1 || days == -1;
    QString word;
    if (m_context.isFrench())
        word = one ? QStringLiteral("jour") : QStringLiteral("jours");
    else
        word = one ? QStringLiteral("day") : QStringLiteral("days");
    return CalcValue(double(days), CalcUnit::named(word));
}

// With since, the result is the time from the point to now; otherwise it is the time from now to
// the point.
CalcValue CalcParser::elapsed(const CalcValue &value, bool since) const
{
    const auto p = asPoint(value);
    if (!p) fail();
    const CalcCalendar &calendar = m_context.calendar;
    switch (*p->temporal) {
    case Temporal::date: {
        const auto todayDate = calendar.dateOf(now());
        const auto today = todayDate ? calendar.startOfDay(*todayDate) : std::nullopt;
        if (!today) fail();
        double d = p->number;
        // A date without year is the last (since) or next (until) one.
        if (p->inferredYear && since && d > *today)
            d = instant(d, Component::years, -1, true);
        else if (p->inferredYear && !since && d < *today)
            d = instant(d, Component::years, 1, true);
        return daysValue(since ? daysBetween(d, *today) : daysBetween(*today, d));
    }
    case Temporal::clock: {
        // The wall-clock time of now, right on days when the clocks change.
        const auto local = calendar.local(now());
        if (!local) fail();
        const double c = double(local->msecsOfDay) / 1000;
        double delta = since ? c - p->number : p->number - c;
        // A clock time counts to or from its nearest occurrence: at 10:00, the time until 09:00 is
        // -3600 + 86400 seconds, or 23 h.
        if (delta < 0) delta += secondsPerDay;
        return clockDuration(delta);
    }
    case Temporal::dateTime:
        // A date-time gives a signed difference, negative for a past point with until.
        return clockDuration(since ? now() - p->number : p->number - now());
    }
    fail();
}

CalcValue CalcParser::span(const CalcValue &a, const CalcValue &b) const
{
    // Both ends must be time points, and either both are clock times or neither is.
    if (!a.temporal || !b.temporal) fail();
    const bool aClock = *a.temporal == Temporal::clock;
    const bool bClock = *b.temporal == Temporal::clock;
    if (aClock != bClock) fail();
    if (aClock) {
        double delta = b.number - a.number;
        // From 22:00 to 02:00: -72000 + 86400 = 14400 seconds, or 4 h.
        if (delta < 0) delta += secondsPerDay; // across midnight
        return clockDuration(delta);
    }
    if (*a.temporal == Temporal::date && *b.temporal == Temporal::date) {
        double end = b.number;
        // An end date without a year that falls before the start is moved to the next year.
        if (b.inferredYear && end < a.number) end = instant(end, Component::years, 1, true);
        return daysValue(daysBetween(a.number, end));
    }
    // A date paired with a date-time gives a signed duration in hours.
    return clockDuration(b.number - a.number);
}
