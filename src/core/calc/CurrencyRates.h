#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

// A set of reference exchange rates: the day they apply to (as the source
// gave it), when they were fetched, and how many units of each currency one
// euro buys.
struct CurrencyRates {
    QString date;
    QDateTime fetchedAt;
    QMap<QString, double> perEuro; // sorted by code, implicitly shared

    CurrencyRates() = default;
    // Stores the fields and sets "EUR" to 1, replacing any given value.
    CurrencyRates(QString date, QDateTime fetchedAt, QMap<QString, double> perEuro);

    // Builds the value exactly as read (no "EUR" added), as decoding does.
    static CurrencyRates fromStored(QString date, QDateTime fetchedAt,
                                    QMap<QString, double> perEuro);

    // `amount` in currency `from` expressed in currency `to`: amount / from
    // rate * to rate. None when a code is missing or either rate is not a
    // finite number above zero.
    std::optional<double> convert(double amount, const QString &from, const QString &to) const;

    friend bool operator==(const CurrencyRates &a, const CurrencyRates &b)
    {
        return a.date == b.date && a.fetchedAt == b.fetchedAt && a.perEuro == b.perEuro;
    }
};
