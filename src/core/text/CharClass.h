#pragma once

#include <QStringView>

// Character classes used across the engines.
//  - blank: space or tab only;
//  - whitespace: the Unicode White_Space property (line breaks included);
//  - horizontal whitespace: tab or any space separator (general category Zs),
//    the platform's `whitespaces` set.
namespace CharClass {

inline bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}
bool isWhiteSpace(char32_t c);
bool isHorizontalWhitespace(char32_t c);
bool isAlphabetic(char32_t c);

// Code point at pos (a lone surrogate is returned as itself) and its length in
// UTF-16 units.
inline char32_t codePointAt(QStringView s, qsizetype pos, int *units = nullptr)
{
    const char16_t c = s[pos].unicode();
    if (QChar::isHighSurrogate(c) && pos + 1 < s.size() &&
        QChar::isLowSurrogate(s[pos + 1].unicode())) {
        if (units) *units = 2;
        return QChar::surrogateToUcs4(c, s[pos + 1].unicode());
    }
    if (units) *units = 1;
    return c;
}

// Code point that ends just before pos, and its length.
inline char32_t codePointBefore(QStringView s, qsizetype pos, int *units = nullptr)
{
    const char16_t c = s[pos - 1].unicode();
    if (QChar::isLowSurrogate(c) && pos >= 2 && QChar::isHighSurrogate(s[pos - 2].unicode())) {
        if (units) *units = 2;
        return QChar::surrogateToUcs4(s[pos - 2].unicode(), c);
    }
    if (units) *units = 1;
    return c;
}

// True when every code point of s satisfies pred (true for the empty text).
template <class Pred> bool all(QStringView s, Pred pred)
{
    for (qsizetype i = 0; i < s.size();) {
        int units = 1;
        if (!pred(codePointAt(s, i, &units))) return false;
        i += units;
    }
    return true;
}

// Trims code points matching pred from both ends (never QString::trimmed,
// which also strips line breaks and other characters).
template <class Pred> QStringView trimmed(QStringView s, Pred pred)
{
    qsizetype b = 0, e = s.size();
    while (b < e) {
        int units = 1;
        if (!pred(codePointAt(s, b, &units))) break;
        b += units;
    }
    while (e > b) {
        int units = 1;
        if (!pred(codePointBefore(s, e, &units))) break;
        e -= units;
    }
    return s.sliced(b, e - b);
}

inline QStringView trimmedBlanks(QStringView s)
{
    return trimmed(s, isBlank);
}
inline QStringView trimmedWhitespace(QStringView s)
{
    return trimmed(s, isWhiteSpace);
}
inline QStringView trimmedHorizontal(QStringView s)
{
    return trimmed(s, isHorizontalWhitespace);
}

// True when the text is empty or holds only White_Space code points.
inline bool isAllWhiteSpace(QStringView s)
{
    return all(s, isWhiteSpace);
}

} // namespace CharClass
