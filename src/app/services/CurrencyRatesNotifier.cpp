#include "app/services/CurrencyRatesNotifier.h"

CurrencyRatesNotifier &CurrencyRatesNotifier::instance()
{
    // Never destroyed: listeners may outlive static destruction order.
    static auto *const notifier = new CurrencyRatesNotifier;
    return *notifier;
}

void CurrencyRatesNotifier::post(QObject *sender)
{
    emit currencyRatesDidChange(sender);
}
