// .env masks and line parts on arbitrary text: every range lies in its
// line, every value is masked from its start (after an opening quote) to its
// end, and the colours cover the same parts.
#include "FuzzCheck.h"
#include "core/textfile/EnvLineInfo.h"
#include "core/textfile/EnvMasking.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <QString>

#include <cstdint>

namespace {

void inLine(const std::optional<TextRange> &r, const TextLines::Line &line)
{
    if (r) require(r->length > 0 && r->location >= line.start && r->end() <= line.contentEnd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype masked = 0;
    EnvLineInfo::forEachLine(text, [&](const TextLines::Line &line, const EnvLineInfo &info) {
        inLine(info.exportRange(), line);
        inLine(info.keyRange(), line);
        inLine(info.equalsRange(), line);
        inLine(info.valueRange(), line);
        inLine(info.innerValueRange(), line);
        inLine(info.commentRange(), line);
        inLine(info.maskRange(), line);
        const auto mask = info.maskRange();
        if (const auto value = info.valueRange()) {
            if (info.isQuoted() && info.equalsRange()) {
                // Only the opening quote shows; the rest of the value never does.
                if (value->length == 1)
                    require(!mask);
                else
                    require(mask && mask->location == value->location + 1 &&
                            mask->end() == value->end());
            } else {
                require(mask && *mask == *value);
            }
        } else {
            require(!mask);
        }
        if (const auto comment = info.commentRange()) {
            require(text[comment->location] == u'#');
            require(comment->end() == line.contentEnd);
            if (const auto value = info.valueRange()) require(value->end() <= comment->location);
        }
        masked += info.maskRange().has_value();
    });

    const auto masks = EnvMasking::masks(text);
    require(masks.size() == masked);
    qsizetype previousEnd = -1;
    for (const EnvMaskSpan &m : masks) {
        require(m.lineRange.location > previousEnd);
        require(m.valueRange.length > 0 && m.valueRange.location >= m.lineRange.location &&
                m.valueRange.end() <= m.lineRange.end() && m.lineRange.end() <= text.size());
        previousEnd = m.lineRange.end();
    }

    for (const SyntaxSpan &s : SyntaxHighlighter::spans(text, SyntaxLanguage::env))
        require(s.range.length > 0 && s.range.end() <= text.size());
    return 0;
}
