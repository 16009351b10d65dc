/*
 * Prints a value as its number followed by a tag for each set field, and copies a value with only
 * its number replaced.
 */
#include "core/calc/CalcValue.h"

QString CalcValue::debugText() const
{
    QString out = QString::number(number, 'g', 17);
    if (unit) out += u' ' + unit->symbol();
    if (isPercent) out += QLatin1String(" %");
    if (temporal) {
        // Indexed by the Temporal enum, so this order must follow date, dateTime, clock.
        static const char *const kinds[] = {" date", " dateTime", " clock"};
        out += QLatin1String(kinds[int(*temporal)]);
    }
    if (clockStyle) out += QLatin1String(" clockStyle");
    if (inferredYear) out += QLatin1String(" inferredYear");
    if (!presentation.isPlain()) out += u' ' + presentation.debugText();
    return out;
}

CalcValue CalcValue::withNumber(double newNumber) const
{
    CalcValue copy = *this;
    copy.number = newNumber;
    return copy;
}
