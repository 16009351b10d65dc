#include "core/text/Utf8.h"

#include <QStringDecoder>

#include <algorithm>

namespace Utf8 {

std::optional<QString> decodeStrict(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

void append(QByteArray &out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    qsizetype used = out.size();
    // Written through a pointer, a chunk at a time: at most 3 bytes per unit
    // (a pair is 4 bytes for 2 units), plus a pair's second unit read past the
    // chunk's end.
    constexpr qsizetype chunk = 4096;
    for (qsizetype i = 0; i < n;) {
        const qsizetype chunkEnd = std::min(n, i + chunk);
        out.resize(used + 3 * (chunkEnd - i) + 4);
        char *const base = out.data();
        char *d = base + used;
        for (; i < chunkEnd; ++i) {
            const char32_t c = p[i];
            if (c < 0x80) {
                *d++ = char(c);
                continue;
            }
            d = putNonAscii(d, p, i, n);
        }
        used = d - base;
    }
    out.resize(used);
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 4);
    append(out, text);
    return out;
}

qsizetype byteLength(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace Utf8
