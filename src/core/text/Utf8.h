#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Utf8 {

// Strict decoding: a leading byte-order mark is kept as U+FEFF; overlong
// forms, surrogates and truncated sequences fail.
std::optional<QString> decodeStrict(QByteArrayView bytes);

// Encodes UTF-16 as UTF-8, a lone surrogate becoming U+FFFD.
void append(QByteArray &out, QStringView text);
QByteArray encode(QStringView text);

// Writes the UTF-8 form of the non-ASCII code point that starts at p[i] to d
// and returns the end of what it wrote (at most 4 bytes). A surrogate pair
// advances i to its second unit; a lone surrogate becomes U+FFFD.
inline char *putNonAscii(char *d, const char16_t *p, qsizetype &i, qsizetype n)
{
    char32_t c = p[i];
    if (c < 0x800) {
        *d++ = char(0xC0 | (c >> 6));
        *d++ = char(0x80 | (c & 0x3F));
        return d;
    }
    if (QChar::isSurrogate(c)) {
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
            return d;
        }
        c = 0xFFFD; // lone surrogate
    }
    *d++ = char(0xE0 | (c >> 12));
    *d++ = char(0x80 | ((c >> 6) & 0x3F));
    *d++ = char(0x80 | (c & 0x3F));
    return d;
}

// Number of UTF-8 bytes of the text (a lone surrogate counts as U+FFFD, 3 bytes).
qsizetype byteLength(QStringView text);

} // namespace Utf8
