#include "core/textfile/TextFileCodec.h"

#include "core/text/Utf8.h"

#include <cstring>

namespace TextFileCodec {

QLatin1StringView decodeErrorName(DecodeError error)
{
    return error == DecodeError::binary ? QLatin1StringView("binary")
                                        : QLatin1StringView("notUTF8");
}

DecodeResult decode(QByteArrayView bytes, CrLf crlf)
{
    DecodeResult result;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // Only the first mark belongs to the format; a second one is text.
        result.format.hasBom = true;
        bytes = bytes.sliced(3);
    }
    // Nothing more to read; an empty view may also hold a null pointer,
    // which memchr must never receive.
    if (bytes.isEmpty()) return result;
    if (std::memchr(bytes.data(), 0, size_t(bytes.size())) != nullptr) {
        result.error = DecodeError::binary;
        return result;
    }
    auto text = Utf8::decodeStrict(bytes);
    if (!text) {
        result.error = DecodeError::notUtf8;
        return result;
    }

    // CR and LF are single bytes in UTF-8 and never inside a sequence: the
    // bytes' line breaks are the text's.
    qsizetype crs = 0, lfs = 0, pairs = 0;
    const char *p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (p[i] == '\r') {
            ++crs;
        } else if (p[i] == '\n') {
            ++lfs;
            if (i > 0 && p[i - 1] == '\r') ++pairs;
        }
    }
    const qsizetype loneCRs = crs - pairs, loneLFs = lfs - pairs;
    if (loneCRs > pairs && loneCRs > loneLFs)
        result.commonEnding = TextFileFormat::LineEnding::cr;
    else if (pairs > 0 && pairs >= loneLFs)
        result.commonEnding = TextFileFormat::LineEnding::crlf;
    if (pairs > 0 && pairs == lfs && pairs == crs) {
        result.format.lineEnding = TextFileFormat::LineEnding::crlf;
        if (crlf == CrLf::toLineFeed) {
            // Every CR is followed by an LF: drop the CRs in place.
            QChar *d = text->data();
            qsizetype out = 0;
            for (qsizetype i = 0; i < text->size(); ++i) {
                if (d[i] != u'\r') d[out++] = d[i];
            }
            text->truncate(out);
        }
    }
    result.text = std::move(*text);
    return result;
}

QByteArray encode(QStringView text, TextFileFormat format)
{
    QByteArray utf8;
    utf8.reserve(text.size() + 3);
    if (format.hasBom) utf8.append("\xEF\xBB\xBF");
    const qsizetype bodyStart = utf8.size();
    Utf8::append(utf8, text);
    if (format.lineEnding == TextFileFormat::LineEnding::lf) return utf8;

    // CR and LF are single bytes in UTF-8 and never inside a sequence.
    if (format.lineEnding == TextFileFormat::LineEnding::cr) {
        utf8.replace('\n', '\r');
        return utf8;
    }
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 16 + 16);
    const char *p = utf8.constData();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (p[i] == '\n' && (i == bodyStart || p[i - 1] != '\r')) out.append('\r');
        out.append(p[i]);
    }
    return out;
}

} // namespace TextFileCodec
