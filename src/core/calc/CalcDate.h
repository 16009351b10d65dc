#pragma once

#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

// Unix times written as date-time texts, and ISO-like date-time texts read as
// unix times (seconds since 1970-01-01 00:00:00 UTC).
namespace CalcDate {

// The UTC time zone.
const QTimeZone &utc();

// The unix time of "<date-time> <marker> unix", the marker being en, in, to,
// vers or -> (both words compared case-insensitively), or none.
std::optional<double> unixExpression(QStringView text, const QTimeZone &timeZone);

// The unix time of "yyyy-m-d", optionally followed by " h:mm[:ss]" or
// "Th:mm[:ss]" and a zone ("Z", "+01:00", "-0130"); without a zone the time is
// read in the given zone, as is an impossible offset. Out-of-range parts
// (month 13, 30 February, hour 24, minute 60) give none.
std::optional<double> parse(QStringView text, const QTimeZone &timeZone);

// "1970-01-01 01:00:00" in the given zone, or "1970-01-01 00:00:00 UTC" with
// utc; the fraction of a second is dropped. None for a time that is not
// finite or out of the calendar's range.
std::optional<QString> text(double seconds, bool utc, const QTimeZone &timeZone);

} // namespace CalcDate
