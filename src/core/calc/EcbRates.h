#pragma once

#include "core/calc/CurrencyRates.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

// The central bank's daily euro reference rates: reading its XML document, the
// JSON cache file, and the freshness rule. Pure: no network, no files.
namespace EcbRates {

// Path of the daily document on the bank's web host.
inline constexpr char documentPath[] = "/stats/eurofxref/eurofxref-daily.xml";

// The HTTPS address of the daily document.
const QUrl &url();

// Rates at least this old are downloaded again.
inline constexpr std::chrono::seconds refreshInterval{43200};

// Reads the day ("time") and the currency/rate pairs of every "Cube" element.
// What was read before a malformed part still counts. Rates that are not
// finite numbers above zero are dropped. None without a day or without a
// rate; otherwise the rates with "EUR" at 1.
std::optional<CurrencyRates> parse(QByteArrayView document, const QDateTime &fetchedAt);

// Thrown by encode for a value the cache cannot hold faithfully: a rate that
// is not a finite number, or a fetch time that has no four-digit UTC year.
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cache file: one JSON object with "date", "fetchedAt" (UTC, with
// milliseconds) and "perEuro", keys sorted; pretty-printed unless `compact`.
QByteArray encode(const CurrencyRates &rates, bool compact = false);

// Reads a cache file; "fetchedAt" with or without fractional seconds. None
// for anything unreadable. `perEuro` is kept exactly as read.
std::optional<CurrencyRates> decode(QByteArrayView bytes);

// True without rates, when they are at least refreshInterval old, or when
// their fetch time lies in the future (a clock set back must not freeze them).
bool needsRefresh(const std::optional<CurrencyRates> &rates, const QDateTime &now);

} // namespace EcbRates
