#pragma once

#include "core/calc/CalcPresentation.h"

#include <QString>

#include <optional>

// The conversion words that ask for a presentation ("en hex", "to utc", ...).
namespace CalcConvert {

struct Target {
    enum class Kind : unsigned char { radix, date, color };
    Kind kind = Kind::radix;
    int base = 10;                              // radix
    bool utc = false;                           // date
    CalcColorStyle style = CalcColorStyle::hex; // color

    friend bool operator==(const Target &a, const Target &b)
    {
        return a.kind == b.kind && a.base == b.base && a.utc == b.utc && a.style == b.style;
    }
};

// The target a word names, compared after lower-casing: hex/hexa/hexadecimal,
// bin/binaire/binary, oct/octal, dec/decimal, date, utc, rgb, hsl.
std::optional<Target> target(const QString &word);
// The same for a word that is already NFC and lower-cased.
std::optional<Target> targetForLowered(const QString &lowered);

} // namespace CalcConvert
