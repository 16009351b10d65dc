#include "core/calc/CurrencyRateStore.h"

#include <mutex>

namespace CurrencyRateStore {

namespace {
std::mutex &lock()
{
    static std::mutex m;
    return m;
}
std::optional<CurrencyRates> &stored()
{
    static std::optional<CurrencyRates> rates;
    return rates;
}
} // namespace

std::optional<CurrencyRates> current()
{
    std::lock_guard guard(lock());
    return stored(); // copy under the lock (QMap copies are cheap and shared)
}

void set(std::optional<CurrencyRates> rates)
{
    std::lock_guard guard(lock());
    stored() = std::move(rates);
}

} // namespace CurrencyRateStore
