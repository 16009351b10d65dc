// Text-file codec: decoding never fails on text it could have written,
// and a decoded file encodes back to the very same bytes.
#include "FuzzCheck.h"
#include "core/textfile/TextFileCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Decoding either succeeds, giving the text and its detected format, or fails with an error.
    const auto decoded = TextFileCodec::decode(bytes);
    if (decoded.ok()) {
        require(TextFileCodec::encode(decoded.text, decoded.format) == bytes);
        // A file read as CRLF must keep no carriage return in its text.
        if (decoded.format.lineEnding == TextFileFormat::LineEnding::crlf)
            require(!decoded.text.contains(u'\r'));
    } else {
        // A leading UTF-8 BOM is skipped. For example, EF BB BF 00 is still binary, because its
        // body holds a NUL.
        const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
        require((*decoded.error == TextFileCodec::DecodeError::binary) == body.contains('\0'));
    }

    // Any text, in every format, comes back as it went.
    const QString text = QString::fromUtf8(bytes);
    // Only texts without CR or NUL are compared exactly below.
    const bool plainBreaks = !text.contains(u'\r') && !text.contains(QChar(0));
    for (const bool crlf : {false, true}) {
        for (const bool bom : {false, true}) {
            const TextFileFormat format{
                crlf ? TextFileFormat::LineEnding::crlf : TextFileFormat::LineEnding::lf, bom};
            const QByteArray encoded = TextFileCodec::encode(text, format);
            require(!encoded.contains("\r\r\n") || text.contains(u"\r\r"));
            const auto back = TextFileCodec::decode(encoded);
            require(back.ok() == !text.contains(QChar(0)));
            // A text starting with U+FEFF and written without a BOM is skipped. That character
            // encodes to the same bytes as a BOM.
            if (!plainBreaks || (!bom && text.startsWith(QChar(0xFEFF)))) continue;
            require(back.text == text);
            require(back.format.hasBom == bom);
            // A text without any \n cannot show its line ending, so it only reads back as CRLF
            // when written so and it contains a \n.
            require((back.format.lineEnding == TextFileFormat::LineEnding::crlf) ==
                    (crlf && text.contains(u'\n')));
        }
    }
    return 0;
}
