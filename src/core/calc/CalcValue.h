#pragma once

#include "core/calc/CalcPresentation.h"
#include "core/calc/CalcUnit.h"

#include <QString>

#include <optional>

// The result of every calculation and every operand.
//
// number means, by temporal kind: none - the amount, in unit when there is
// one; date and dateTime - the instant as seconds since 2001-01-01 00:00:00
// UTC (a date is the start of its day in the calendar's zone); clock -
// seconds since midnight (0 up to 86,400). A colour keeps its colour in the
// presentation and has number 0.
struct CalcValue {
    enum class Temporal : unsigned char { date, dateTime, clock };

    double number = 0;
    std::optional<CalcUnit> unit;
    bool isPercent = false; // written as n %: number holds n / 100
    std::optional<Temporal> temporal;
    bool clockStyle = false;   // a duration from clock arithmetic, shown as hours and minutes
    bool inferredYear = false; // a date whose year was not typed
    CalcPresentation presentation;

    CalcValue() = default;
    explicit CalcValue(double number, std::optional<CalcUnit> unit = std::nullopt,
                       CalcPresentation presentation = CalcPresentation::plain())
        : number(number), unit(std::move(unit)), presentation(presentation)
    {}

    // Numbers compare as floating point (a NaN equals nothing).
    friend bool operator==(const CalcValue &a, const CalcValue &b)
    {
        return a.number == b.number && a.isPercent == b.isPercent && a.temporal == b.temporal &&
               a.clockStyle == b.clockStyle && a.inferredYear == b.inferredYear &&
               a.unit == b.unit && a.presentation == b.presentation;
    }

    // A copy with another number.
    CalcValue withNumber(double newNumber) const;

    // Debugging text, e.g. "5.3 km", "0.1 %", "date 762652800 inferred".
    QString debugText() const;
};
