/*
 * Test helpers that build a calculation context and turn calculation results into short strings
 * that tests can compare. run lexes a text and parses one conversion with the given variables and
 * scope. It reports either the rendered value with its flags or one of the words none, leftover or
 * failure, so each test compares a single string.
 */
#include "support/CalcTestSupport.h"

#include "core/calc/CalcLexer.h"
#include "core/calc/CalcMath.h"

namespace CalcTestSupport {

CalcContext context(QDate date, QTime time, const char *zone, const char *locale)
{
    // The same named zone sets both the current instant and the calendar that later renders
    // temporal values.
    const QTimeZone tz(zone);
    return CalcContext(QDateTime(date, time, tz), CalcCalendar(tz), QString::fromLatin1(locale));
}

QString render(const CalcValue &value, const CalcContext &context)
{
    QString out;
    // Temporal numbers go through the calendar, and "?" marks a number it cannot place.
    if (value.temporal) {
        const auto local = context.calendar.local(value.number);
        const QTime time =
            local ? QTime::fromMSecsSinceStartOfDay(int(local->msecsOfDay)) : QTime();
        switch (*value.temporal) {
        case CalcValue::Temporal::date:
            out = QStringLiteral("date ") +
                  (local ? local->date.toString(Qt::ISODate) : QStringLiteral("?"));
            // A date shows its time only when that time isn't midnight; a dateTime always shows
            // it.
            if (local && local->msecsOfDay != 0)
                out += u' ' + time.toString(QStringLiteral("HH:mm:ss"));
            break;
        case CalcValue::Temporal::dateTime:
            out =
                QStringLiteral("dateTime ") + (local ? local->date.toString(Qt::ISODate) + u' ' +
                                                           time.toString(QStringLiteral("HH:mm:ss"))
                                                     : QStringLiteral("?"));
            break;
        case CalcValue::Temporal::clock: {
            const qint64 s = CalcMath::toInt64(value.number).value_or(-1);
            // A whole value from 0 to 86400 prints as hours, minutes and seconds: 3725 gives
            // "clock 01:02:05" and 86400 gives "24:00:00". Anything else, including a failed
            // conversion read as -1, prints as a plain number.
            out = s == value.number && s >= 0 && s <= 86400
                      ? QStringLiteral("clock %1:%2:%3")
                            .arg(s / 3600, 2, 10, QLatin1Char('0'))
                            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(s % 60, 2, 10, QLatin1Char('0'))
                      : QStringLiteral("clock ") + QString::number(value.number, 'g', 12);
            break;
        }
        }
        if (value.inferredYear) out += QLatin1String(" inferred");
        if (value.unit) out += QLatin1String(" unit ") + value.unit->symbol();
        return out;
    }
    // Twelve significant digits, so 0.1 + 0.2 prints as 0.3; the flags then follow in a fixed
    // order.
    out = QString::number(value.number, 'g', 12);
    if (value.unit) out += u' ' + value.unit->symbol();
    if (value.isPercent) out += QLatin1String(" %");
    if (value.clockStyle) out += QLatin1String(" clockStyle");
    if (value.inferredYear) out += QLatin1String(" inferred");
    if (!value.presentation.isPlain()) out += u' ' + value.presentation.debugText();
    return out;
}

QString run(const QString &text, const CalcContext &context, const CalcParser::Variables &variables,
            const CalcScope &scope)
{
    const auto tokens = CalcLexer::tokenize(text);
    // A text that fails to lex or yields no tokens is reported as none before any parse.
    if (!tokens || tokens->isEmpty()) return QStringLiteral("none");
    CalcParser parser(*tokens, variables, scope, context);
    try {
        const CalcValue value = parser.conversion();
        // Unparsed tokens left over mean the conversion stopped early, and this is reported before
        // the value is rendered.
        if (parser.position() != tokens->size()) return QStringLiteral("leftover");
        QString out = render(value, context);
        if (!parser.isComputation()) out += QLatin1String(" (literal)");
        if (parser.usesAggregate()) out += QLatin1String(" (aggregate)");
        return out;
    } catch (const CalcParser::Failure &) {
        return QStringLiteral("failure");
    }
}

} // namespace CalcTestSupport
