/*
 * Reads "#" hexadecimal colour literals into CalcRgba and writes a colour back as hex,
 * rgb()/rgba() or hsl() text. Channels are turned into bytes through CalcMath::channelByte. Alpha
 * becomes a byte for hex text and a number with three decimals for rgba text. hsl works on the
 * raw, unrounded channels. The functions share no state, so each call stands alone.
 */
#include "core/calc/CalcColor.h"

#include "core/calc/CalcMath.h"
#include "core/text/CharClass.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace CalcColor {

namespace {

// Any code unit that is not an ASCII hexadecimal digit gives -1, which parse treats as a refusal;
// fullwidth or other scripts' digits fail too.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

void appendHexByte(QString &out, int byte)
{
    // Indexed by nibble, so digits come out upper-case: 0xA5 gives "A5".
    static const char16_t digits[] = u"0123456789ABCDEF";
    out += QChar(digits[(byte >> 4) & 0xF]);
    out += QChar(digits[byte & 0xF]);
}

// The opacity byte of the hexadecimal text.
int alphaByte(double alpha)
{
    // The negated test also sends NaN to 0, along with zero and negatives; anything above 1 is
    // capped at 1 before scaling to 255.
    if (!(alpha > 0)) return 0;
    return CalcMath::channelByte(std::min(alpha, 1.0) * 255);
}

} // namespace

std::optional<CalcRgba> parse(QStringView text)
{
    const QStringView t = CharClass::trimmedHorizontal(text);
    if (t.isEmpty() || t.front() != u'#') return std::nullopt;
    const QStringView digits = t.sliced(1);
    int values[8] = {}; // set below; zeroed so that GCC -O3 sees it initialised
    // The length check comes before the loop, so the index never passes the end of values.
    if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return std::nullopt;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        values[i] = hexValue(digits[i].unicode());
        if (values[i] < 0) return std::nullopt;
    }
    CalcRgba c;
    if (digits.size() == 3) {
        // The short form repeats each digit: f gives 15 * 17 = 255, 8 gives 8 * 17 = 136.
        c.red = values[0] * 17;
        c.green = values[1] * 17;
        c.blue = values[2] * 17;
        return c;
    }
    // For "#ff8000": red 15 * 16 + 15 = 255, green 8 * 16 + 0 = 128, blue 0.
    c.red = values[0] * 16 + values[1];
    c.green = values[2] * 16 + values[3];
    c.blue = values[4] * 16 + values[5];
    // The pair 80 is 128, so alpha is 128 / 255, about 0.502.
    if (digits.size() == 8) c.alpha = (values[6] * 16 + values[7]) / 255.0;
    return c;
}

QString hexText(const CalcRgba &rgba)
{
    QString out;
    // Room for "#" and up to four byte pairs.
    out.reserve(9);
    out += u'#';
    appendHexByte(out, CalcMath::channelByte(rgba.red));
    appendHexByte(out, CalcMath::channelByte(rgba.green));
    appendHexByte(out, CalcMath::channelByte(rgba.blue));
    // The comparison is exact, so an alpha of 0.9999 still adds a pair.
    if (rgba.alpha != 1) appendHexByte(out, alphaByte(rgba.alpha));
    return out;
}

QString alphaText(double alpha)
{
    // Not a number shows as 0, like a channel.
    const double a = alpha > 0 ? CalcMath::roundHalfAway(std::min(alpha, 1.0) * 1000) / 1000 : 0.0;
    // Rounding happens before these tests, so 0.9996 shows as "1" and 0.0004 as "0".
    if (a == 0) return QStringLiteral("0");
    if (a == 1) return QStringLiteral("1");
    char buffer[32];
    // std::to_chars ignores the C locale, unlike printf("%.3f").
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed, 3);
    qsizetype n = r.ptr - buffer;
    // Trailing zeros go first and then a bare point: "0.500" becomes "0.5".
    while (n > 0 && buffer[n - 1] == '0')
        --n;
    if (n > 0 && buffer[n - 1] == '.') --n;
    return QString::fromLatin1(buffer, n);
}

QString rgbText(const CalcRgba &rgba)
{
    const bool opaque = rgba.alpha == 1;
    QString out = opaque ? QStringLiteral("rgb(") : QStringLiteral("rgba(");
    out += QString::number(CalcMath::channelByte(rgba.red));
    out += QLatin1String(", ");
    out += QString::number(CalcMath::channelByte(rgba.green));
    out += QLatin1String(", ");
    out += QString::number(CalcMath::channelByte(rgba.blue));
    if (!opaque) {
        out += QLatin1String(", ");
        out += alphaText(rgba.alpha);
    }
    out += u')';
    return out;
}

Hsl hsl(const CalcRgba &rgba)
{
    // Raw channels (not rounded), so that a colour made by hsl() reads back
    // exactly; not a number counts as 0.
    const auto unit = [](double channel) {
        const double x = channel / 255;
        return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
    };
    const double r = unit(rgba.red);
    const double g = unit(rgba.green);
    const double b = unit(rgba.blue);
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double l = (max + min) * 0.5;
    const double d = max - min;
    // A grey has no hue or saturation; only lightness is kept.
    if (d == 0) return {0, 0, l * 100};
    double h;
    // For #ff8000: max is red, d = 1, and h = fmod(0.502, 6), which becomes 30.1 degrees after
    // scaling. fmod can give a negative value here, which the wrap below corrects.
    if (max == r)
        h = std::fmod((g - b) / d, 6.0);
    else if (max == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h *= 60;
    if (h < 0) h += 360;
    // The divisor is never zero here: d > 0 keeps l strictly between 0 and 1. For #ff8000, l =
    // 0.5, so s = 1 / 1 * 100 = 100.
    const double s = d / (1 - std::fabs(2 * l - 1)) * 100;
    return {h, s, l * 100};
}

QString hslText(const CalcRgba &rgba)
{
    const Hsl v = hsl(rgba);
    // Each value rounds half away from zero to a whole number, so a hue of 30.1 prints as 30.
    const auto whole = [](double x) { return QString::number(qint64(CalcMath::roundHalfAway(x))); };
    QString out = QStringLiteral("hsl(");
    out += whole(v.hue);
    out += QLatin1String(", ");
    out += whole(v.saturation);
    out += QLatin1String("%, ");
    out += whole(v.lightness);
    out += QLatin1String("%)");
    return out;
}

} // namespace CalcColor
