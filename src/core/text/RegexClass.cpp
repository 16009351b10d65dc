/*
 * Answers ICU's regex character classes for single code points: ASCII by direct range tests,
 * anything above by ICU's general-category masks or, for \w, a property set. isSpace defers to
 * CharClass.
 */
#include "core/text/RegexClass.h"

#include "core/text/CharClass.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

namespace RegexClass {

bool isWord(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    // Built once on the first non-ASCII query through a function-local static and frozen, so later
    // contains calls only read it; it is never freed.
    static const icu::UnicodeSet *const set = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto *s = new icu::UnicodeSet(
            icu::UnicodeString(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
        if (U_FAILURE(status)) qFatal("word class: %s", u_errorName(status));
        s->freeze();
        return s;
    }();
    return set->contains(UChar32(c));
}

bool isDigit(char32_t c)
{
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isLetter(char32_t c)
{
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_L_MASK) != 0;
}

bool isNumber(char32_t c)
{
    if (c < 0x80) return c >= '0' && c <= '9';
    return (U_GET_GC_MASK(UChar32(c)) & U_GC_N_MASK) != 0;
}

bool isSpace(char32_t c)
{
    return CharClass::isWhiteSpace(c);
}

} // namespace RegexClass
