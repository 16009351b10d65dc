/*
 * Holds euro-based rates and converts between two currencies by way of the euro.
 */
#include "core/calc/CurrencyRates.h"

#include <cmath>

CurrencyRates::CurrencyRates(QString date_, QDateTime fetchedAt_, QMap<QString, double> perEuro_)
    : date(std::move(date_)), fetchedAt(std::move(fetchedAt_)), perEuro(std::move(perEuro_))
{
    // Inserted after the map is moved in, so a given EUR rate is overwritten; fromStored skips
    // this step.
    perEuro.insert(QStringLiteral("EUR"), 1.0);
}

CurrencyRates CurrencyRates::fromStored(QString date, QDateTime fetchedAt,
                                        QMap<QString, double> perEuro)
{
    CurrencyRates rates;
    rates.date = std::move(date);
    rates.fetchedAt = std::move(fetchedAt);
    rates.perEuro = std::move(perEuro);
    return rates;
}

std::optional<double> CurrencyRates::convert(double amount, const QString &from,
                                             const QString &to) const
{
    const auto usable = [](double rate) { return std::isfinite(rate) && rate > 0; };
    const auto source = perEuro.constFind(from);
    if (source == perEuro.constEnd() || !usable(*source)) return std::nullopt;
    const auto target = perEuro.constFind(to);
    // A target rate of zero, negative or not finite would give a meaningless
    // amount: no result rather than a wrong one.
    if (target == perEuro.constEnd() || !usable(*target)) return std::nullopt;
    // Into euros, then into the target: 100 USD to GBP with USD 1.1 and GBP 0.85 gives 100 / 1.1 *
    // 0.85 ≈ 77.27.
    return amount / *source * *target;
}
