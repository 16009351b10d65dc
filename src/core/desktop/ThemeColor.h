#pragma once

#include <QStringView>

#include <optional>

// A colour parsed from a theme's colour text: sRGB components from 0 to 1.
struct ThemeColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // "#RRGGBB", "#RRGGBBAA" (alpha last) or "#RGB", the "#" optional, blanks
    // around ignored (line breaks are not blanks). None for anything else.
    static std::optional<ThemeColor> fromHex(QStringView text);

    friend bool operator==(const ThemeColor &, const ThemeColor &) = default;
};
