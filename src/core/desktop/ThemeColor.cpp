/*
 * Parses theme colour text into red, green, blue and alpha from 0 to 1. Blanks around the text are
 * trimmed and one leading "#" is dropped, then exactly three, six or eight hex digits are read.
 */
#include "core/desktop/ThemeColor.h"

#include "core/text/CharClass.h"

namespace {

int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<ThemeColor> ThemeColor::fromHex(QStringView text)
{
    QStringView s = CharClass::trimmedHorizontal(text);
    if (s.startsWith(u'#')) s = s.sliced(1);
    if (s.size() != 3 && s.size() != 6 && s.size() != 8) return std::nullopt;
    int digits[8];
    for (qsizetype i = 0; i < s.size(); ++i) {
        digits[i] = hexValue(s[i].unicode());
        if (digits[i] < 0) return std::nullopt;
    }
    const auto channel = [&](int i) { return (digits[i] * 16 + digits[i + 1]) / 255.0; };
    if (s.size() == 3) {
        // In the three-digit form each digit is doubled: A stands for AA, which is 10 * 17 = 170,
        // so 170 / 255.
        const auto doubled = [&](int i) { return digits[i] * 17 / 255.0; };
        return ThemeColor{doubled(0), doubled(1), doubled(2), 1};
    }
    // Pairs start at digits 0, 2, 4 and 6, so "ff8000" gives 1, 128/255, 0, with alpha 1.
    return ThemeColor{channel(0), channel(2), channel(4), s.size() == 8 ? channel(6) : 1.0};
}
