// Syntax spans and language detection on arbitrary text. The first byte picks
// the language (low bits) and whether the rest is read as UTF-8 or as raw
// UTF-16 units (high bit, lone surrogates included).
#include "FuzzCheck.h"
#include "core/textfile/SyntaxHighlighter.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const auto language = SyntaxLanguage::Value(data[0] % 9);
    QString text;
    if (data[0] & 0x80) {
        text = QString(qsizetype((size - 1) / 2), Qt::Uninitialized);
        std::memcpy(text.data(), data + 1, (size - 1) / 2 * 2);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    }

    auto spans = SyntaxHighlighter::spans(text, language);
    for (const SyntaxSpan &s : spans)
        require(s.range.location >= 0 && s.range.length > 0 && s.range.end() <= text.size());
    // Only INI section headers such as [[a]] overlap.
    if (language != SyntaxLanguage::ini) {
        std::sort(spans.begin(), spans.end(), [](const SyntaxSpan &a, const SyntaxSpan &b) {
            return a.range.location < b.range.location;
        });
        for (qsizetype i = 1; i < spans.size(); ++i)
            require(spans[i - 1].range.end() <= spans[i].range.location);
    }

    const SyntaxLanguage detected = SyntaxLanguage::detect(text, text);
    require(!detected.name().isEmpty());
    (void)SyntaxLanguage::allowsJsonComments(text);
    return 0;
}
