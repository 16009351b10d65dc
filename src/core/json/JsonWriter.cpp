#include "core/json/JsonWriter.h"

#include "core/text/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Copies the leading units of src[0, n) that need no escaping and are ASCII,
// eight at a time, to d; returns how many were copied. Notes are mostly such
// text, and a save writes all of them.
qsizetype copyPlainAscii(const char16_t *src, qsizetype n, char *d, bool escapeSolidus)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i highBits = _mm_set1_epi16(short(0xFF80));
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i solidus = _mm_set1_epi16(escapeSolidus ? '/' : '"');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        // Non-ASCII units have high bits; controls are below the space.
        __m128i special =
            _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, highBits), zero), _mm_set1_epi16(-1));
        special = _mm_or_si128(special, _mm_cmplt_epi16(v, space));
        special = _mm_or_si128(special, _mm_cmpeq_epi16(v, quote));
        special = _mm_or_si128(special, _mm_cmpeq_epi16(v, backslash));
        special = _mm_or_si128(special, _mm_cmpeq_epi16(v, solidus));
        if (_mm_movemask_epi8(special) != 0) break;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(v, v));
    }
#else
    Q_UNUSED(src);
    Q_UNUSED(n);
    Q_UNUSED(d);
    Q_UNUSED(escapeSolidus);
#endif
    return i;
}

} // namespace

void JsonWriter::appendString(QByteArray &out, QStringView s, bool escapeSolidus)
{
    static const char hex[] = "0123456789abcdef";
    const char16_t *src = s.utf16();
    const qsizetype n = s.size();
    out.append('"');
    qsizetype used = out.size();
    // Written through a pointer, a chunk at a time: room for the longest
    // form of every unit (\u00xx, 6 bytes) plus a surrogate pair's second
    // unit read past the chunk's end.
    constexpr qsizetype chunk = 4096;
    for (qsizetype i = 0; i < n;) {
        const qsizetype chunkEnd = std::min(n, i + chunk);
        out.resize(used + 6 * (chunkEnd - i) + 4);
        char *const base = out.data();
        char *d = base + used;
        for (; i < chunkEnd; ++i) {
            const qsizetype plain = copyPlainAscii(src + i, chunkEnd - i, d, escapeSolidus);
            d += plain;
            i += plain;
            if (i == chunkEnd) break;
            const char32_t c = src[i];
            if (c < 0x80) {
                if (c >= 0x20 && c != u'"' && c != u'\\' && !(escapeSolidus && c == u'/')) {
                    *d++ = char(c);
                    continue;
                }
                *d++ = '\\';
                switch (c) {
                case u'"':
                    *d++ = '"';
                    break;
                case u'\\':
                    *d++ = '\\';
                    break;
                case u'/':
                    *d++ = '/';
                    break;
                case u'\b':
                    *d++ = 'b';
                    break;
                case u'\f':
                    *d++ = 'f';
                    break;
                case u'\n':
                    *d++ = 'n';
                    break;
                case u'\r':
                    *d++ = 'r';
                    break;
                case u'\t':
                    *d++ = 't';
                    break;
                default:
                    *d++ = 'u';
                    *d++ = '0';
                    *d++ = '0';
                    *d++ = hex[c >> 4];
                    *d++ = hex[c & 0xF];
                }
                continue;
            }
            d = Utf8::putNonAscii(d, src, i, n);
        }
        used = d - base;
    }
    out.resize(used);
    out.append('"');
}

void JsonWriter::appendNumber(QByteArray &out, double d)
{
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr - buf);
}

void JsonWriter::newline(int depth)
{
    if (m_options.indent <= 0) return;
    m_out.append('\n');
    m_out.append(qsizetype(depth) * m_options.indent, ' ');
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_stack.empty()) {
        Level &level = m_stack.back();
        if (level.count++ > 0) m_out.append(',');
        newline(int(m_stack.size()));
    }
}

JsonWriter &JsonWriter::beginObject()
{
    beforeValue();
    m_out.append('{');
    m_stack.push_back({true, 0});
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    const bool empty = m_stack.back().count == 0;
    m_stack.pop_back();
    if (!empty) newline(int(m_stack.size()));
    m_out.append('}');
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    beforeValue();
    m_out.append('[');
    m_stack.push_back({false, 0});
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    const bool empty = m_stack.back().count == 0;
    m_stack.pop_back();
    if (!empty) newline(int(m_stack.size()));
    m_out.append(']');
    return *this;
}

JsonWriter &JsonWriter::key(QStringView name)
{
    beforeValue();
    appendString(m_out, name, m_options.escapeSolidus);
    m_out.append(m_options.spaceBeforeColon ? " :" : ":");
    if (m_options.indent > 0) m_out.append(' ');
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::value(QStringView s)
{
    beforeValue();
    appendString(m_out, s, m_options.escapeSolidus);
    return *this;
}

JsonWriter &JsonWriter::value(double d)
{
    beforeValue();
    appendNumber(m_out, d);
    return *this;
}

JsonWriter &JsonWriter::value(qint64 i)
{
    beforeValue();
    m_out.append(QByteArray::number(i));
    return *this;
}

JsonWriter &JsonWriter::value(bool b)
{
    beforeValue();
    m_out.append(b ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::null()
{
    beforeValue();
    m_out.append("null");
    return *this;
}

JsonWriter &JsonWriter::range(qsizetype location, qsizetype length)
{
    beginArray();
    value(qint64(location));
    value(qint64(length));
    return endArray();
}
