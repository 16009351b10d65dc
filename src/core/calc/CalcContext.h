#pragma once

#include "core/calc/CalcCalendar.h"
#include "core/calc/CurrencyRates.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What a calculation may consult: the instant that "today" and "now" refer
// to, the calendar (Gregorian, in a time zone), the locale (an ICU locale id
// such as "fr_FR", for formatting and for choosing French or English words)
// and the exchange rates. Copied into every parser, never changed during an
// evaluation.
//
// Tests build a fixed one:
//     CalcContext ctx(QDateTime(QDate(2025, 3, 1), QTime(10, 0), QTimeZone("Europe/Paris")),
//                     CalcCalendar(QTimeZone("Europe/Paris")), QStringLiteral("fr_FR"));
struct CalcContext {
    QDateTime now;
    CalcCalendar calendar;
    QString locale;
    std::optional<CurrencyRates> rates;

    CalcContext(QDateTime now, CalcCalendar calendar, QString locale,
                std::optional<CurrencyRates> rates = std::nullopt);

    // The context of the moment: the current time, the user's time zone, the
    // given locale and a copy of the process-wide rate snapshot.
    static CalcContext live(const QString &locale);

    // Whether the locale's language is French ("fr", "fr_FR", "fr-CA", ...).
    bool isFrench() const;

    // now as seconds since the reference date.
    double nowSeconds() const { return CalcCalendar::referenceSeconds(now); }
};
