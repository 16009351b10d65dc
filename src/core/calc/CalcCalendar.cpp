#include "core/calc/CalcCalendar.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr qint64 msPerDay = 86400000;
// About 273,000 years either side of 1970: every millisecond is exact in a
// double, and QDate and QDateTime are far from their own limits.
constexpr qint64 maxMSecs = 100000000 * msPerDay;
constexpr qint64 unixEpochJulianDay = 2440588;

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Spans of constant offset, per thread and per zone, so that the zone's
// transition tables are consulted once per span instead of on every look-up.
struct OffsetSpan {
    qint64 from; // UTC ms, inclusive
    qint64 to;   // UTC ms, exclusive
    int offset;
};

struct ZoneSpans {
    QByteArray id;
    std::vector<OffsetSpan> spans;
};

ZoneSpans &spansFor(const QByteArray &id)
{
    thread_local std::vector<ZoneSpans> zones;
    for (auto &z : zones)
        if (z.id == id) return z;
    if (zones.size() >= 8) zones.clear();
    zones.push_back({id, {}});
    return zones.back();
}

} // namespace

CalcCalendar::CalcCalendar() : CalcCalendar(QTimeZone::utc()) {}

CalcCalendar::CalcCalendar(QTimeZone zone) : m_zone(std::move(zone))
{
    if (!m_zone.isValid()) m_zone = QTimeZone::utc();
    m_id = m_zone.id();
    m_fixed = !m_zone.hasTransitions();
    if (m_fixed) m_fixedOffset = m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
}

CalcCalendar CalcCalendar::system()
{
    return CalcCalendar(QTimeZone::systemTimeZone());
}

double CalcCalendar::referenceSeconds(const QDateTime &dateTime)
{
    return double(dateTime.toMSecsSinceEpoch()) / 1000.0 - referenceToUnix;
}

int CalcCalendar::offsetAt(qint64 utcMSecs) const
{
    if (m_fixed) return m_fixedOffset;
    ZoneSpans &zone = spansFor(m_id);
    for (const auto &s : zone.spans)
        if (utcMSecs >= s.from && utcMSecs < s.to) return s.offset;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::UTC);
    const int offset = m_zone.offsetFromUtc(at);
    OffsetSpan span{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), offset};
    const auto previous =
        m_zone.previousTransition(QDateTime::fromMSecsSinceEpoch(utcMSecs + 1, Qt::UTC));
    if (previous.atUtc.isValid()) span.from = previous.atUtc.toMSecsSinceEpoch();
    const auto next = m_zone.nextTransition(at);
    if (next.atUtc.isValid()) span.to = next.atUtc.toMSecsSinceEpoch();
    // Only a span that really holds the instant is remembered.
    if (span.from <= utcMSecs && utcMSecs < span.to) {
        if (zone.spans.size() >= 64) zone.spans.clear();
        zone.spans.push_back(span);
    }
    return offset;
}

std::optional<CalcCalendar::Local> CalcCalendar::local(double instant) const
{
    const double ms = std::floor((instant + referenceToUnix) * 1000.0);
    if (!(std::fabs(ms) <= double(maxMSecs))) return std::nullopt;
    const qint64 utc = qint64(ms);
    const qint64 wall = utc + qint64(offsetAt(utc)) * 1000;
    const qint64 days = floorDiv(wall, msPerDay);
    return Local{QDate::fromJulianDay(unixEpochJulianDay + days), wall - days * msPerDay};
}

std::optional<QDate> CalcCalendar::dateOf(double instant) const
{
    if (const auto l = local(instant)) return l->date;
    return std::nullopt;
}

CalcCalendar::Reading CalcCalendar::wallClockToUtc(qint64 wall) const
{
    if (m_fixed) return {wall - qint64(m_fixedOffset) * 1000, false};
    // The offsets a day before and a day after bracket any transition near
    // this time; each gives a candidate that is right if the zone agrees.
    const qint64 before = qint64(offsetAt(wall - msPerDay)) * 1000;
    const qint64 after = qint64(offsetAt(wall + msPerDay)) * 1000;
    std::optional<qint64> best;
    const auto consider = [&](qint64 offset) {
        const qint64 utc = wall - offset;
        if (qint64(offsetAt(utc)) * 1000 == offset && (!best || utc < *best))
            best = utc; // the earliest valid reading: a repeated time's first occurrence
    };
    consider(before);
    if (after != before) consider(after);
    if (!best) {
        // Two transitions within two days: try the offset at the time itself.
        const qint64 here = qint64(offsetAt(wall)) * 1000;
        if (here != before && here != after) consider(here);
    }
    if (best) return {*best, false};
    // In a gap: read the time with the offset in force before the gap, which
    // moves it forward by the gap's length.
    return {wall - before, true};
}

std::optional<qint64> CalcCalendar::wallMSecs(QDate date, qint64 msecsOfDay)
{
    if (!date.isValid()) return std::nullopt;
    const qint64 days = date.toJulianDay() - unixEpochJulianDay;
    if (days > maxMSecs / msPerDay || days < -maxMSecs / msPerDay || msecsOfDay > maxMSecs ||
        msecsOfDay < -maxMSecs)
        return std::nullopt;
    const qint64 wall = days * msPerDay + msecsOfDay;
    if (wall > maxMSecs || wall < -maxMSecs) return std::nullopt;
    return wall;
}

std::optional<double> CalcCalendar::instantAt(QDate date, qint64 msecsOfDay) const
{
    const auto wall = wallMSecs(date, msecsOfDay);
    if (!wall) return std::nullopt;
    const qint64 utc = wallClockToUtc(*wall).utc;
    if (utc > maxMSecs || utc < -maxMSecs) return std::nullopt;
    return double(utc) / 1000.0 - referenceToUnix;
}

std::optional<double> CalcCalendar::startOfDay(QDate date) const
{
    const auto wall = wallMSecs(date, 0);
    if (!wall) return std::nullopt;
    const Reading midnight = wallClockToUtc(*wall);
    if (midnight.inGap) {
        // The zone skips midnight: Qt finds the day's first valid moment.
        const QDateTime start = date.startOfDay(m_zone);
        if (!start.isValid()) return std::nullopt;
        return referenceSeconds(start);
    }
    if (midnight.utc > maxMSecs || midnight.utc < -maxMSecs) return std::nullopt;
    return double(midnight.utc) / 1000.0 - referenceToUnix;
}

std::optional<double> CalcCalendar::adding(double instant, Component component, qint64 n,
                                           bool asDay) const
{
    if (component == Component::seconds) {
        // Elapsed time; |n| is bounded so that the sum stays exact.
        if (n > maxMSecs / 1000 || n < -maxMSecs / 1000) return std::nullopt;
        const double result = instant + double(n);
        if (!local(result)) return std::nullopt;
        return result;
    }
    const auto here = local(instant);
    if (!here) return std::nullopt;
    QDate date = here->date;
    // Bounds well beyond the supported range keep Qt's int arithmetic safe.
    switch (component) {
    case Component::years:
        if (n > 400000 || n < -400000) return std::nullopt;
        date = date.addYears(int(n));
        break;
    case Component::months:
        if (n > 4800000 || n < -4800000) return std::nullopt;
        date = date.addMonths(int(n));
        break;
    case Component::days:
        if (n > 150000000 || n < -150000000) return std::nullopt;
        date = date.addDays(n);
        break;
    case Component::seconds:
        break;
    }
    if (asDay) return startOfDay(date);
    return instantAt(date, here->msecsOfDay);
}

std::optional<qint64> CalcCalendar::daysBetween(double a, double b) const
{
    const auto da = dateOf(a);
    const auto db = dateOf(b);
    if (!da || !db) return std::nullopt;
    return da->daysTo(*db);
}
