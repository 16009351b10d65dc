#pragma once

#include <QObject>

// The process-wide "OndrelCurrencyRatesDidChange" notification: whoever shows
// calculator results listens here, without holding the rate service.
class CurrencyRatesNotifier final : public QObject {
    Q_OBJECT

public:
    static constexpr char name[] = "OndrelCurrencyRatesDidChange";

    // Created on first use, on the main thread, and kept for the process.
    static CurrencyRatesNotifier &instance();

    // Delivers currencyRatesDidChange(sender) to every listener, at once.
    void post(QObject *sender);

signals:
    void currencyRatesDidChange(QObject *sender);

private:
    CurrencyRatesNotifier() = default;
};
