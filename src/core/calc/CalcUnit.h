#pragma once

#include "core/calc/CurrencyRates.h"

#include <QString>

#include <optional>

// The unit of a quantity: the word as the user typed it (what a result shows
// after its number), its dimension, its factor and offset to the dimension's
// base unit (metre, kilogram, second, byte, kelvin) and, for a currency, its
// three-letter code. Currencies have factor 1 and convert only through rates.
class CalcUnit {
public:
    enum class Dimension : unsigned char { length, mass, time, data, temperature, currency };

    CalcUnit(QString symbol, Dimension dimension, double factor, double offset,
             std::optional<QString> code = std::nullopt);

    const QString &symbol() const { return m_symbol; }
    Dimension dimension() const { return m_dimension; }
    double factor() const { return m_factor; }
    double offset() const { return m_offset; }
    const std::optional<QString> &code() const { return m_code; }

    // The unit a word denotes, first hit wins: the unit table (exact word,
    // case and accents included), the currency codes and symbols (exact), the
    // currency words (lower-cased). Words compare by canonical equivalence.
    static std::optional<CalcUnit> named(const QString &word);
    // The same for a word whose NFC form and lower-cased NFC form are known.
    static std::optional<CalcUnit> named(const QString &word, const QString &normalized,
                                         const QString &lowered);

    // value in this unit expressed in target, or none: different dimensions;
    // a currency without code; different currencies without rates or without
    // a usable rate for either code.
    std::optional<double> convert(double value, const CalcUnit &target,
                                  const std::optional<CurrencyRates> &rates) const;

    friend bool operator==(const CalcUnit &a, const CalcUnit &b)
    {
        return a.m_dimension == b.m_dimension && a.m_factor == b.m_factor &&
               a.m_offset == b.m_offset && a.m_symbol == b.m_symbol && a.m_code == b.m_code;
    }
    friend size_t qHash(const CalcUnit &unit, size_t seed);

private:
    QString m_symbol;
    std::optional<QString> m_code;
    double m_factor;
    double m_offset;
    Dimension m_dimension;
};
