#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Utf8 {

// Strict decoding: a leading byte-order mark is kept as U+FEFF; overlong
// forms, surrogates and truncated sequences fail.
std::optional<QString> decodeStrict(QByteArrayView bytes);

// Encodes UTF-16 as UTF-8, a lone surrogate becoming U+FFFD.
void append(QByteArray &out, QStringView text);
QByteArray encode(QStringView text);

// The ASCII units that copyAscii() stops at, besides every unit above ASCII.
struct AsciiStops {
    bool controls = false; // U+0000 to U+001F
    // Up to three more units; U+FFFF for none (it is never ASCII).
    char16_t a = 0xFFFF, b = 0xFFFF, c = 0xFFFF;
};

// Copies the leading units of src[0, n) that are ASCII and no stop to d, a
// byte each, eight at a time; returns how many it copied.
inline qsizetype copyAscii(const char16_t *src, qsizetype n, char *d, AsciiStops stops = {})
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i controls = _mm_set1_epi16(stops.controls ? 0x20 : 0);
    const __m128i a = _mm_set1_epi16(short(stops.a)), b = _mm_set1_epi16(short(stops.b)),
                  c = _mm_set1_epi16(short(stops.c));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        // Units above ASCII have high bits; controls are below the space.
        __m128i stop =
            _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), zero), _mm_set1_epi16(-1));
        stop = _mm_or_si128(stop, _mm_cmplt_epi16(v, controls));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, a));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, b));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, c));
        if (_mm_movemask_epi8(stop) != 0) break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < n; ++i) {
        const char16_t u = src[i];
        if (u >= 0x80 || (stops.controls && u < 0x20) || u == stops.a || u == stops.b ||
            u == stops.c)
            break;
        d[i] = char(u);
    }
    return i;
}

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

// The one writer of UTF-16 as UTF-8: appends `text` to `out` through a
// pointer, a chunk at a time, with no check of the room per byte. The ASCII
// units that copyAscii() stops at with `stops` go to escape(d, unit), which
// writes at most `EscapeBytes` bytes and returns their end; every other unit
// is written as UTF-8, a lone surrogate as U+FFFD.
template <qsizetype EscapeBytes, class Escape>
void appendEscaped(QByteArray &out, QStringView text, AsciiStops stops, Escape &&escape)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    qsizetype used = out.size();
    // Room for the longest form of every unit (3 bytes for one of the BMP, 4
    // for a pair's two), plus a pair's second unit read past the chunk's end.
    constexpr qsizetype perUnit = EscapeBytes > 3 ? EscapeBytes : 3;
    constexpr qsizetype chunk = 4096;
    for (qsizetype i = 0; i < n;) {
        const qsizetype chunkEnd = std::min(n, i + chunk);
        out.resize(used + perUnit * (chunkEnd - i) + 4);
        char *const base = out.data();
        char *d = base + used;
        while (i < chunkEnd) {
            const qsizetype plain = copyAscii(src + i, chunkEnd - i, d, stops);
            d += plain;
            i += plain;
            if (i == chunkEnd) break;
            const char16_t c = src[i];
            d = c < 0x80 ? escape(d, c) : putNonAscii(d, src, i, n);
            ++i;
        }
        used = d - base;
    }
    out.resize(used);
}

// Number of UTF-8 bytes of the text (a lone surrogate counts as U+FFFD, 3 bytes).
qsizetype byteLength(QStringView text);

} // namespace Utf8
