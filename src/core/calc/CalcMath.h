#pragma once

#include <QtGlobal>

#include <cmath>
#include <optional>

// Numeric helpers shared by the calculator: the one rounding rule of its
// texts and range-checked conversions from double to integers (a cast of an
// out-of-range double is undefined behaviour, so every one goes through here).
namespace CalcMath {

// Rounds halves away from zero (2.5 -> 3, -2.5 -> -3).
inline double roundHalfAway(double x)
{
    return std::round(x);
}

// True when x is finite and has no fraction.
inline bool isWhole(double x)
{
    return std::isfinite(x) && x == std::trunc(x);
}

// x truncated toward zero, when it fits a signed 64-bit integer.
inline std::optional<qint64> toInt64(double x)
{
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    if (!(x >= -limit && x < limit)) // NaN fails both comparisons
        return std::nullopt;
    return qint64(x);
}

// x rounded halves away from zero, when the result fits a signed 64-bit integer.
inline std::optional<qint64> roundedInt64(double x)
{
    return toInt64(roundHalfAway(x));
}

// A byte value for a colour channel: rounded halves away from zero, limited to
// 0...255; a channel that is not a number shows as 0.
inline int channelByte(double x)
{
    if (std::isnan(x)) return 0;
    const double r = roundHalfAway(x);
    return r <= 0 ? 0 : (r >= 255 ? 255 : int(r));
}

} // namespace CalcMath
