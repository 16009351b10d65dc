/*
 * Decodes UTF-8 strictly with QStringDecoder and encodes UTF-16 through appendEscaped with no
 * stops, so no unit is escaped. byteLength applies the same rules as putNonAscii to give the exact
 * encoded size.
 */
#include "core/text/Utf8.h"

#include <QStringDecoder>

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
    // copyAscii() stops at no ASCII unit: nothing is escaped.
    appendEscaped<1>(out, text, {}, [](char *d, char16_t c) {
        *d++ = char(c);
        return d;
    });
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    // A guess at the size; appendEscaped resizes to what it needs anyway.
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
