#pragma once

#include "core/calc/CalcRgba.h"

#include <QString>

// The text form in which a colour is shown.
enum class CalcColorStyle : unsigned char { hex, rgb, hsl };

// How a value's number is shown: plain (the locale's number format), as an
// integer in another base, as a unix time written as a date-time, or as a
// colour (the colour lives here; the value's number is then unused).
class CalcPresentation {
public:
    enum class Kind : unsigned char { radix, date, color, plain };

    CalcPresentation() = default; // plain

    static CalcPresentation plain() { return {}; }
    static CalcPresentation radix(int base);
    static CalcPresentation date(bool utc);
    static CalcPresentation color(const CalcRgba &rgba, CalcColorStyle style);

    Kind kind() const { return m_kind; }
    bool isPlain() const { return m_kind == Kind::plain; }
    bool isColor() const { return m_kind == Kind::color; }

    int base() const { return m_base; }              // radix
    bool utc() const { return m_utc; }               // date
    const CalcRgba &rgba() const { return m_rgba; }  // color
    CalcColorStyle style() const { return m_style; } // color

    friend bool operator==(const CalcPresentation &a, const CalcPresentation &b);

    // Debugging text ("plain", "radix(16)", "date(utc)", "color(#FF8000, rgb)").
    QString debugText() const;

private:
    Kind m_kind = Kind::plain;
    bool m_utc = false;
    CalcColorStyle m_style = CalcColorStyle::hex;
    int m_base = 10;
    CalcRgba m_rgba;
};
