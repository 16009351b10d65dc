// Spans of any text: in range, on code-point boundaries, deterministic, and
// (for texts of moderate size) equal to the reference that runs the patterns.
#include "FuzzInput.h"
#include "core/markdown/MarkdownParser.h"
#include "reference/MarkdownPatterns.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    const QList<MarkdownSpan> spans = MarkdownParser::spans(text);
    for (const MarkdownSpan &s : spans) {
        if (s.range.location < 0 || s.range.length < 0 || s.range.end() > text.size()) std::abort();
        if (s.range.length == 0 && s.style.kind() != MarkdownStyle::Kind::codeBlock) std::abort();
        for (qsizetype edge : {s.range.location, s.range.end()})
            if (edge > 0 && edge < text.size() && text[edge].isLowSurrogate() &&
                text[edge - 1].isHighSurrogate())
                std::abort();
    }
    if (MarkdownParser::spans(text) != spans) std::abort();
    // The reference backtracks; keep it to texts where that stays cheap.
    if (text.size() <= 2048 && MarkdownPatterns::spans(text) != spans) {
        std::fprintf(stderr, "fast parser differs from the patterns\n");
        std::abort();
    }
    return 0;
}
