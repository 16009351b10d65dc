// The central bank's document reader on arbitrary bytes: no crash, no hang,
// and whatever it yields is a rate set the cache can store and read back.
#include "core/calc/EcbRates.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime fetchedAt = QDateTime::fromMSecsSinceEpoch(1736956931250, Qt::UTC);
    const auto rates = EcbRates::parse(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), fetchedAt);
    if (!rates) return 0;
    if (rates->perEuro.value(QStringLiteral("EUR")) != 1.0) std::abort();
    for (const double rate : rates->perEuro)
        if (!std::isfinite(rate) || rate <= 0) std::abort();
    // Parsed text is well-formed XML text, so nothing is lost on the way.
    const auto decoded = EcbRates::decode(EcbRates::encode(*rates));
    if (!decoded || !(*decoded == *rates)) std::abort();
    return 0;
}
