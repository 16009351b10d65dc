// The rate cache reader on arbitrary bytes: no crash, no hang, and whatever
// it accepts can be written again and read back.
#include "core/calc/EcbRates.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto rates =
        EcbRates::decode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!rates) return 0;
    QByteArray bytes;
    try {
        bytes = EcbRates::encode(*rates);
    } catch (const EcbRates::EncodeError &) {
        // An offset can carry a four-digit year past 9999 or before 1 in UTC.
        const int year = rates->fetchedAt.toUTC().date().year();
        if (year >= 1 && year <= 9999) std::abort();
        return 0;
    }
    const auto again = EcbRates::decode(bytes);
    // Lone surrogates become U+FFFD when written, so only the time must
    // survive exactly.
    if (!again || again->fetchedAt != rates->fetchedAt) std::abort();
    return 0;
}
