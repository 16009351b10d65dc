// The eighteen functions of CalcParser and the colour constructors.
#include "core/calc/CalcParser.h"

#include "core/calc/CalcMath.h"

#include <algorithm>
#include <cmath>

using namespace CalcParserWords;

namespace {

// A value whose presentation is not plain, such as a colour built below, is refused by the numeric
// functions that test this.
bool isPlain(const CalcValue &v)
{
    return v.presentation.isPlain();
}

// A result of the one-argument functions: plain, all flags false.
CalcValue result(double number, std::optional<CalcUnit> unit = std::nullopt)
{
    return CalcValue(number, std::move(unit));
}

} // namespace

// Fails on any non-plain value and on any value with a unit. A percent passes with its number
// unchanged.
double CalcParser::plainNumber(const CalcValue &value)
{
    if (!isPlain(value) || value.unit) fail();
    return value.number;
}

// Like plainNumber, but a percent is multiplied by 100. If "50%" is held as 0.5, it gives 50, the
// same as the bare number 50.
double CalcParser::shade(const CalcValue &value)
{
    if (!isPlain(value) || value.unit) fail();
    return value.isPercent ? value.number * 100 : value.number;
}

// Every case checks its own argument count and units. A temporal argument fails before any lookup,
// and a name missing from the word table maps to Function::none and fails.
CalcValue CalcParser::call(const QString &name, const QList<CalcValue> &args) const
{
    for (const CalcValue &a : args)
        if (a.temporal) fail();
    const Info *info = CalcParserWords::find(name);
    const Function function = info ? info->function : Function::none;
    switch (function) {
    case Function::rgb:
    case Function::rgba:
    case Function::hsl:
        return color(name, args);
    case Function::sqrt:
    case Function::ln:
    case Function::log: {
        const double x = args.front().number;
        // sqrt accepts 0, but ln and log need a strictly positive argument: log(0) fails and
        // sqrt(0) gives 0.
        const bool inDomain = function == Function::sqrt ? x >= 0 : x > 0; // NaN fails
        if (!inDomain || args.size() != 1 || args.front().unit || !isPlain(args.front())) fail();
        if (function == Function::sqrt) return result(std::sqrt(x));
        return result(function == Function::ln ? std::log(x) : std::log10(x));
    }
    case Function::abs:
    case Function::floor:
    case Function::ceil: {
        if (args.size() != 1 || !isPlain(args.front())) fail();
        const CalcValue &a = args.front();
        const double x = function == Function::abs     ? std::fabs(a.number)
                         : function == Function::floor ? std::floor(a.number)
                                                       : std::ceil(a.number);
        // The unit is kept, so floor(2.7 m) gives 2 m.
        return result(x, a.unit);
    }
    case Function::exp:
    case Function::sin:
    case Function::cos:
    case Function::tan: {
        // Any unit fails. The argument goes straight to the std functions, so angles are read in
        // radians.
        if (args.size() != 1 || args.front().unit || !isPlain(args.front())) fail();
        const double x = args.front().number;
        switch (function) {
        case Function::exp:
            return result(std::exp(x));
        case Function::sin:
            return result(std::sin(x));
        case Function::cos:
            return result(std::cos(x));
        default:
            return result(std::tan(x));
        }
    }
    // Only the first argument's unit is kept. A unit on the place count fails.
    case Function::round: {
        if (args.size() > 2 || !isPlain(args.front())) fail();
        double places = 0;
        if (args.size() == 2) {
            if (args.at(1).unit) fail();
            places = args.at(1).number;
        }
        // The place count is rounded half away from zero before use. For round(2.345, 2), f = 100,
        // 234.5 becomes 235 and the result is 2.35. For round(1234, -2), f = 0.01, 12.34 becomes
        // 12 and the result is 1200.
        const double f = std::pow(10.0, CalcMath::roundHalfAway(places));
        return result(CalcMath::roundHalfAway(args.front().number * f) / f, args.front().unit);
    }
    case Function::min:
    case Function::max: {
        for (const CalcValue &a : args)
            if (!isPlain(a)) fail();
        // A single argument is returned as it is, unit included.
        if (args.size() == 1) return args.front();
        CalcValue best = args.front();
        for (qsizetype i = 1; i < args.size(); ++i) {
            const CalcValue &a = args.at(i);
            double n;
            // Either every argument lacks a unit or every one has a unit. Unit-bearing arguments
            // are converted into the first argument's unit with the context's rates. For max(1 m,
            // 150 cm), 150 cm becomes 1.5 m, which wins, so the result is 1.5 m.
            if (!best.unit) {
                if (a.unit) fail();
                n = a.number;
            } else {
                if (!a.unit) fail();
                const auto converted = a.unit->convert(a.number, *best.unit, m_context.rates);
                if (!converted) fail();
                n = *converted;
            }
            // Ties and NaN keep the earlier best.
            if (function == Function::min ? n < best.number : n > best.number)
                best = result(n, best.unit);
        }
        return best;
    }
    case Function::none:
        break;
    }
    // Reached only for Function::none.
    fail();
}

CalcValue CalcParser::color(const QString &name, const QList<CalcValue> &args)
{
    CalcRgba rgba;
    CalcColorStyle style;
    if (name == u"hsl") {
        if (args.size() != 3) fail();
        const double hue = plainNumber(args.at(0));
        const double saturation = shade(args.at(1));
        const double lightness = shade(args.at(2));
        // std::fmod keeps the sign, so a negative hue is lifted into [0, 360): -30 becomes 330.
        double h = std::fmod(hue, 360.0);
        if (h < 0) h += 360;
        // Saturation and lightness are read as percents and clamped into [0, 1].
        const auto unit = [](double percent) { return std::clamp(percent / 100, 0.0, 1.0); };
        const double s = unit(saturation);
        const double l = unit(lightness);
        // c is the chroma, x the second-largest component and m the lift added to all three. For
        // hsl(0, 100%, 50%): c = 1, x = 0, m = 0, which gives 255, 0, 0.
        const double c = (1 - std::fabs(2 * l - 1)) * s;
        const double x = c * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
        const double m = l - c / 2;
        double r, g, b;
        if (h < 60) {
            r = c, g = x, b = 0;
        } else if (h < 120) {
            r = x, g = c, b = 0;
        } else if (h < 180) {
            r = 0, g = c, b = x;
        } else if (h < 240) {
            r = 0, g = x, b = c;
        } else if (h < 300) {
            r = x, g = 0, b = c;
        } else {
            r = c, g = 0, b = x;
        }
        rgba = CalcRgba{(r + m) * 255, (g + m) * 255, (b + m) * 255, 1};
        style = CalcColorStyle::hsl;
    } else {
        const bool withAlpha = name == u"rgba";
        if (args.size() != (withAlpha ? 4 : 3)) fail();
        // Each channel is clamped into [0, 255]. The alpha of rgba is clamped into [0, 1].
        const auto channel = [](double v) { return v <= 0 ? 0.0 : (v > 255 ? 255.0 : v); };
        rgba.red = channel(plainNumber(args.at(0)));
        rgba.green = channel(plainNumber(args.at(1)));
        rgba.blue = channel(plainNumber(args.at(2)));
        if (withAlpha) {
            const double a = plainNumber(args.at(3));
            rgba.alpha = a <= 0 ? 0.0 : (a > 1 ? 1.0 : a);
        }
        style = CalcColorStyle::rgb;
    }
    // The number is 0, and the colour is carried only by the presentation.
    return CalcValue(0, std::nullopt, CalcPresentation::color(rgba, style));
}
