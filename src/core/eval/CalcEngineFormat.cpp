// The display and copy texts of calculator values.
#include "core/eval/CalcEngine.h"

#include "core/calc/CalcColor.h"
#include "core/calc/CalcDate.h"
#include "core/calc/CalcDateFormatter.h"
#include "core/calc/CalcMath.h"
#include "core/calc/CalcRadix.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/KeywordFormatter.h"

#include <cmath>
#include <limits>

namespace CalcEngine {

namespace {

bool isFrench(const QString &locale)
{
    // A context with an empty date-time and a default calendar is built only to ask it whether the
    // locale is French.
    return CalcContext(QDateTime(), CalcCalendar(), locale).isFrench();
}

QString grouped(double number, const QString &locale)
{
    // Grouping is on for the display text. Copy texts use the ungrouped form instead.
    return KeywordFormatter::format(number, locale, true);
}

// Dates, date-times and clock times: the wall-clock fields in the calendar,
// laid out by the locale. None when the calendar cannot place the instant.
std::optional<QString> formatTemporal(const CalcValue &value, const QString &locale,
                                      const CalcCalendar &calendar)
{
    using Template = CalcDateFormatter::Template;
    switch (*value.temporal) {
    case CalcValue::Temporal::date:
    case CalcValue::Temporal::dateTime: {
        // The calendar turns the instant into a local date and a time of day, or none.
        const auto local = calendar.local(value.number);
        if (!local) return std::nullopt;
        return CalcDateFormatter::format(
            local->date, local->msecsOfDay,
            *value.temporal == CalcValue::Temporal::date ? Template::date : Template::dateTime,
            locale);
    }
    case CalcValue::Temporal::clock: {
        // 1 January 2001 00:00 in the calendar, moved on by whole minutes.
        const auto minutes = CalcMath::toInt64(std::floor(value.number / 60));
        // When the minute count does not fit, there is no text and the caller falls back to the
        // plain number.
        if (!minutes) return std::nullopt;
        // When the calendar cannot place the start of that day, 0 is used.
        const double start = calendar.startOfDay(QDate(2001, 1, 1)).value_or(0.0);
        std::optional<double> at;
        // This guards the multiplication by 60. When it would overflow, `at` stays empty and the
        // start of the day itself is shown.
        if (*minutes <= std::numeric_limits<qint64>::max() / 60 &&
            *minutes >= std::numeric_limits<qint64>::min() / 60)
            at = calendar.adding(start, CalcCalendar::Component::seconds, *minutes * 60);
        const auto local = calendar.local(at.value_or(start));
        if (!local) return std::nullopt;
        return CalcDateFormatter::format(local->date, local->msecsOfDay, Template::clock, locale);
    }
    }
    return std::nullopt;
}

QString plainText(const CalcValue &value, const QString &locale)
{
    QString text = grouped(value.number, locale);
    if (value.unit) {
        text += QLatin1Char(' ');
        text += value.unit->symbol();
    }
    return text;
}

} // namespace

std::optional<QString> formatClockDuration(double seconds, const QString &locale)
{
    // Rounding works on the magnitude, so halves go away from zero on both sides: 90 s and -90 s
    // are 1.5 minutes, which gives 2.
    const auto rounded = CalcMath::roundedInt64(std::fabs(seconds) / 60);
    if (!rounded) return std::nullopt;
    const qint64 m = *rounded;
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    QString text;
    if (isFrench(locale)) {
        // French pads the minutes: 3900 s is 65 minutes, so h is 1, r is 5, and the text is "1 h
        // 05". Other locales write "1h 5m".
        if (m >= 60 && r != 0)
            text = QStringLiteral("%1 h %2").arg(h).arg(r, 2, 10, QLatin1Char('0'));
        else if (m >= 60)
            text = QStringLiteral("%1 h").arg(h);
        else
            text = QStringLiteral("%1 min").arg(m);
    } else {
        if (m >= 60 && r != 0)
            text = QStringLiteral("%1h %2m").arg(h).arg(r);
        else if (m >= 60)
            text = QStringLiteral("%1h").arg(h);
        else
            text = QStringLiteral("%1m").arg(m);
    }
    // The sign is added only for a nonzero count, so -20 s rounds to 0 and shows "0m", not "-0m".
    if (seconds < 0 && m > 0) text.prepend(QLatin1Char('-'));
    return text;
}

QString format(const CalcValue &value, const QString &locale, const CalcCalendar &calendar)
{
    // Texts that cannot be written (an instant or a duration beyond the
    // calendar's or the integers' range) fall back to the plain number.
    if (value.temporal) {
        if (auto text = formatTemporal(value, locale, calendar)) return *text;
        return grouped(value.number, locale);
    }
    // Clock-style time durations are turned into seconds with the unit's factor and offset. With a
    // factor of 3600, 1.5 gives 5400 s, shown as "1h 30m".
    if (value.clockStyle && value.unit && value.unit->dimension() == CalcUnit::Dimension::time) {
        const double seconds = value.number * value.unit->factor() + value.unit->offset();
        // When the duration cannot be written, formatting falls through to the presentation
        // switch.
        if (auto text = formatClockDuration(seconds, locale)) return *text;
    }
    const CalcPresentation &p = value.presentation;
    switch (p.kind()) {
    case CalcPresentation::Kind::radix:
        // When the number cannot be written in the base, the grouped number is shown.
        if (auto text = CalcRadix::text(value.number, p.base())) return *text;
        return grouped(value.number, locale);
    case CalcPresentation::Kind::date:
        // The date presentation is written in UTC or in the calendar's time zone, as the
        // presentation's utc flag chooses.
        if (auto text = CalcDate::text(value.number, p.utc(), calendar.timeZone())) return *text;
        return grouped(value.number, locale);
    case CalcPresentation::Kind::color:
        switch (p.style()) {
        case CalcColorStyle::hex:
            return CalcColor::hexText(p.rgba());
        case CalcColorStyle::rgb:
            return CalcColor::rgbText(p.rgba());
        case CalcColorStyle::hsl:
            return CalcColor::hslText(p.rgba());
        }
        // This is reached only for a style value outside the three named cases.
        return CalcColor::hexText(p.rgba());
    case CalcPresentation::Kind::plain:
        break;
    }
    // Plain numbers show grouped, followed by a space and the unit symbol when there is a unit.
    return plainText(value, locale);
}

QString copyText(const CalcValue &value, const QString &locale, const CalcCalendar &calendar)
{
    // Ungrouped copying applies to the same values as setTexts chooses, so both paths give equal
    // copy texts.
    if (!value.temporal && !value.clockStyle && value.presentation.isPlain())
        return KeywordFormatter::format(value.number, locale, false);
    return format(value, locale, calendar);
}

QString format(const CalcValue &value, const QString &locale, const QTimeZone &timeZone)
{
    // The time zone is wrapped in a calendar, and formatting then goes through the calendar
    // overload.
    return format(value, locale, CalcCalendar(timeZone));
}

QString copyText(const CalcValue &value, const QString &locale, const QTimeZone &timeZone)
{
    return copyText(value, locale, CalcCalendar(timeZone));
}

bool looksLikeDate(QStringView text)
{
    return KeywordCalculator::looksLikeDate(text);
}

} // namespace CalcEngine
