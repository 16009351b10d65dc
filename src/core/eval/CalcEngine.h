#pragma once

#include "core/calc/CalcCalendar.h"
#include "core/calc/CalcContext.h"
#include "core/calc/CalcValue.h"
#include "core/eval/CalcResult.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <optional>

// Runs the calculator over a whole note, line by line: assignments, labels,
// references to earlier lines, blocks for the sum and average words; and
// turns each value into the text the results column shows and the text a
// click copies. Each call starts from nothing (no variables, no lines, no
// block), so equal notes give equal results.
namespace CalcEngine {

// One result per line that yields a value, in line order. Without a context
// the live one is used (clock, the user's time zone, the rate snapshot) with
// `locale`; with a context, `locale` is not used.
QList<CalcResult> evaluate(QStringView text, const QString &locale,
                           const std::optional<CalcContext> &context = std::nullopt);
// The same over the live context in the given time zone.
QList<CalcResult> evaluate(QStringView text, const QString &locale, const QTimeZone &timeZone);

// Display and copy texts of a value.
QString format(const CalcValue &value, const QString &locale, const CalcCalendar &calendar);
QString copyText(const CalcValue &value, const QString &locale, const CalcCalendar &calendar);
QString format(const CalcValue &value, const QString &locale, const QTimeZone &timeZone);
QString copyText(const CalcValue &value, const QString &locale, const QTimeZone &timeZone);

// Whether a text, trimmed of horizontal whitespace, is three or more digit
// runs joined by one repeated "-", "/" or "." (a date without context).
bool looksLikeDate(QStringView text);

// "1 h 05", "2 h", "45 min" in French; "1h 5m", "2h", "45m" otherwise, from
// seconds rounded to whole minutes (halves away from zero). None when the
// minutes do not fit a 64-bit integer.
std::optional<QString> formatClockDuration(double seconds, const QString &locale);

} // namespace CalcEngine
