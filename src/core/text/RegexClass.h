#pragma once

#include <QStringView>

// The character classes of ICU's regular-expression dialect, for the
// hand-written matchers that stand in for patterns on hot paths. Each agrees
// with ICU on every code point (tests check them exhaustively).
namespace RegexClass {

// \w: Alphabetic, marks, decimal digits, connector punctuation, ZWNJ, ZWJ.
bool isWord(char32_t c);
// \d: general category Nd.
bool isDigit(char32_t c);
// \p{L}: general category L*.
bool isLetter(char32_t c);
// \p{N}: general category N*.
bool isNumber(char32_t c);
// \s: White_Space.
bool isSpace(char32_t c);

// Characters that `.` does not match, and after which (at the end of the
// searched range) `$` still matches: LF, VT, FF, CR, U+0085, U+2028, U+2029.
inline bool isLineTerminator(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Whether `$` (no flags) matches at index i of s: at the end, or before a
// final line terminator (a final CR LF counts as one).
inline bool atEnd(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    if (i == n) return true;
    if (i == n - 1) {
        const char16_t c = s[i].unicode();
        return isLineTerminator(c) && !(c == u'\n' && i > 0 && s[i - 1] == u'\r');
    }
    return i == n - 2 && s[i] == u'\r' && s[i + 1] == u'\n';
}

} // namespace RegexClass
