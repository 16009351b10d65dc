#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

// The calculator's calendar: Gregorian, in one time zone. Instants are seconds
// since the reference date 2001-01-01 00:00:00 UTC, as doubles.
//
// Wall-clock rules, applied everywhere a date and a time of day become an
// instant: a time that falls in a spring-forward gap moves forward by the gap
// (02:30 on a day that jumps from 02:00 to 03:00 becomes 03:30), a time that
// occurs twice takes its first occurrence, and the start of a day is its
// first valid moment (some zones skip midnight). Qt 6.4 itself gives an
// invalid QDateTime inside a gap and the second occurrence of a repeated time.
//
// Instants are supported within about 270,000 years of 1970; anything
// outside, and anything that is not finite, gives none.
class CalcCalendar {
public:
    CalcCalendar(); // UTC
    explicit CalcCalendar(QTimeZone zone);
    // The user's current time zone.
    static CalcCalendar system();

    const QTimeZone &timeZone() const { return m_zone; }

    // Seconds between 1970-01-01 and 2001-01-01 UTC.
    static constexpr double referenceToUnix = 978307200.0;
    static double referenceSeconds(const QDateTime &dateTime);

    // The wall-clock day and time of an instant.
    struct Local {
        QDate date;
        qint64 msecsOfDay = 0; // 0 to 86,399,999
    };
    std::optional<Local> local(double instant) const;
    std::optional<QDate> dateOf(double instant) const;

    // The first moment of a day.
    std::optional<double> startOfDay(QDate date) const;
    // A wall-clock time of a day (msecsOfDay may exceed one day: the time is
    // then counted on from that day's midnight, as a clock would).
    std::optional<double> instantAt(QDate date, qint64 msecsOfDay) const;

    enum class Component { years, months, days, seconds };
    // The instant moved by n calendar units. Years, months and days keep the
    // wall-clock time (months and years clamp to the month's last day);
    // seconds are elapsed time. With asDay, the result is the start of the
    // target day instead.
    std::optional<double> adding(double instant, Component component, qint64 n,
                                 bool asDay = false) const;

    // Whole calendar days from the day of a to the day of b.
    std::optional<qint64> daysBetween(double a, double b) const;

    // Offset from UTC in seconds at a UTC instant in milliseconds since 1970.
    int offsetAt(qint64 utcMSecs) const;

private:
    struct Reading {
        qint64 utc; // UTC ms since 1970
        bool inGap; // the wall-clock time does not exist (utc is moved forward)
    };
    Reading wallClockToUtc(qint64 wallMSecs) const;
    static std::optional<qint64> wallMSecs(QDate date, qint64 msecsOfDay);

    QTimeZone m_zone;
    QByteArray m_id;
    bool m_fixed = true; // no transitions: the offset is constant
    int m_fixedOffset = 0;
};
