/*
 * Classifies code points, answering ASCII with fixed tests and deferring everything else to ICU's
 * Unicode properties.
 */
#include "core/text/CharClass.h"

#include <unicode/uchar.h>

namespace CharClass {

bool isWhiteSpace(char32_t c)
{
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return u_isUWhiteSpace(UChar32(c));
}

bool isHorizontalWhitespace(char32_t c)
{
    if (c < 0x80) return c == ' ' || c == '\t';
    return u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

bool isAlphabetic(char32_t c)
{
    // OR-ing 0x20 folds 'A'-'Z' onto 'a'-'z', so one range test covers both cases.
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
}

} // namespace CharClass
