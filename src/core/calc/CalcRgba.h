#pragma once

// A colour: red, green and blue on the scale 0 to 255 and alpha (opacity) on
// the scale 0 to 1. The record itself does not limit the channels.
struct CalcRgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const CalcRgba &a, const CalcRgba &b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    }
};
