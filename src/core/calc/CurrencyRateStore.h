#pragma once

#include "core/calc/CurrencyRates.h"

#include <optional>

// The process-wide snapshot of the rates in use, behind one lock. The rate
// service sets it; calculations read a copy, so a whole evaluation sees one
// consistent set even when the service replaces it meanwhile.
namespace CurrencyRateStore {

std::optional<CurrencyRates> current();
void set(std::optional<CurrencyRates> rates);

} // namespace CurrencyRateStore
