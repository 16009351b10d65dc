#pragma once

#include "core/calc/CalcRgba.h"

#include <QString>
#include <QStringView>

#include <optional>

// Reading "#" colour literals and writing the three colour texts.
namespace CalcColor {

// "#" followed by 3, 6 or 8 ASCII hexadecimal digits, horizontal whitespace
// around it ignored: #f80 (each digit times 17), #ff8000, #ff800080 (alpha =
// last pair / 255). None otherwise.
std::optional<CalcRgba> parse(QStringView text);

// "#FF8000", or "#FF800080" when alpha is not exactly 1.
QString hexText(const CalcRgba &rgba);
// "rgb(255, 128, 0)", or "rgba(0, 0, 0, 0.502)" when alpha is not exactly 1.
QString rgbText(const CalcRgba &rgba);
// "hsl(30, 100%, 50%)"; alpha is not shown.
QString hslText(const CalcRgba &rgba);
// Opacity limited to 0...1 with at most three decimals: "0", "0.5", "0.502".
QString alphaText(double alpha);

struct Hsl {
    double hue;        // degrees, 0 to 360
    double saturation; // percent
    double lightness;  // percent
};
Hsl hsl(const CalcRgba &rgba);

} // namespace CalcColor
