#include "core/text/TextLines.h"

namespace TextLines {

Line lineStartingAt(QStringView text, qsizetype start)
{
    const qsizetype n = text.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.data());
    qsizetype i = start;
    while (i < n) {
        const char16_t c = p[i];
        // Everything above U+2029 and most of the BMP is not a terminator.
        if (c <= u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029) {
            if (isTerminator(c)) break;
        }
        ++i;
    }
    return Line{start, i, i + terminatorLength(text, i)};
}

QList<Line> split(QStringView text)
{
    QList<Line> lines;
    forEach(text, [&](const Line &line) { lines.append(line); });
    return lines;
}

Line lineAt(QStringView text, qsizetype pos)
{
    const qsizetype n = text.size();
    pos = std::clamp<qsizetype>(pos, 0, n);
    // Walk back to the start of the line: just after the previous terminator.
    qsizetype start = pos;
    if (start > 0 && start < n && text[start] == u'\n' && text[start - 1] == u'\r')
        --start; // between CR and LF: part of the CR LF terminator
    while (start > 0 && !isTerminator(text[start - 1].unicode()))
        --start;
    if (start == n && n > 0) // after a final break: the empty line at the end
        return Line{n, n, n};
    return lineStartingAt(text, start);
}

} // namespace TextLines
