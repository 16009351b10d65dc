/*
 * Writes a whole number as digits in a base from 2 to 36, with a sign and a prefix for bases 16, 2
 * and 8.
 */
#include "core/calc/CalcRadix.h"

#include "core/calc/CalcMath.h"

#include <cmath>

namespace CalcRadix {

std::optional<QString> text(double number, int radix)
{
    // Beyond this magnitude a double cannot hold every integer, so the digits would not be exact.
    constexpr double maxExact = 9007199254740991.0; // 2^53 - 1
    if (!std::isfinite(number) || std::fabs(number) > maxExact ||
        number != CalcMath::roundHalfAway(number) || radix < 2 || radix > 36)
        return std::nullopt;
    quint64 magnitude = quint64(std::fabs(number));
    char16_t digits[64];
    int n = 0;
    const char16_t *alphabet =
        radix == 16 ? u"0123456789ABCDEF" : u"0123456789abcdefghijklmnopqrstuvwxyz";
    // Digits come out least significant first, and the do-while still emits one "0" for zero; 255
    // in base 16 gives F, F, then stops.
    do {
        digits[n++] = alphabet[magnitude % quint64(radix)];
        magnitude /= quint64(radix);
    } while (magnitude != 0);
    QString out;
    out.reserve(n + 3);
    if (number < 0) out += u'-';
    switch (radix) {
    case 16:
        out += u"0x";
        break;
    case 2:
        out += u"0b";
        break;
    case 8:
        out += u"0o";
        break;
    default:
        break;
    }
    // Reading the buffer backwards puts the most significant digit first.
    while (n > 0)
        out += QChar(digits[--n]);
    return out;
}

} // namespace CalcRadix
