#pragma once

#include <QString>

#include <optional>

// Whole numbers written in another base.
namespace CalcRadix {

// "0xFF" (base 16, upper-case letters), "-0b1010" (base 2), "0o10" (base 8),
// "42" (any other base). None unless the number is whole and its magnitude is
// at most 2^53 - 1.
std::optional<QString> text(double number, int radix);

} // namespace CalcRadix
