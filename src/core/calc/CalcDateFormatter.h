#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Localised texts of wall-clock dates and times. The fields come from the
// calculator's calendar (Qt and the system's time-zone data); ICU, whose own
// zone data is older, only lays them out, in GMT, from the locale's best
// pattern for a template. Formatters are built once per locale and thread.
namespace CalcDateFormatter {

enum class Template {
    date,     // "EEEdMMMyyyy": "mer. 12 mars 2025", "Wed, Mar 12, 2025"
    dateTime, // "EEEdMMMyyyyjjmm"
    clock,    // "jjmm": "14:30", "2:30 PM"
};

// The text of a wall-clock day and time (milliseconds since its midnight,
// 0 to 86,399,999) in an ICU locale id; none when the formatter fails.
std::optional<QString> format(QDate date, qint64 msecsOfDay, Template which, const QString &locale);

} // namespace CalcDateFormatter
