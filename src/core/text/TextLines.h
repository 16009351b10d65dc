#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Line enumeration over UTF-16 text. A line ends at LF, CR, CR LF, U+0085,
// U+2028 or U+2029; its content excludes the terminator; a final line break is
// not followed by an extra empty line; the empty text is one empty line.
namespace TextLines {

struct Line {
    qsizetype start = 0;      // first code unit of the line
    qsizetype contentEnd = 0; // end of the content, before the terminator
    qsizetype end = 0;        // after the terminator (== contentEnd on the last line)

    qsizetype contentLength() const { return contentEnd - start; }
    qsizetype length() const { return end - start; }
    bool hasTerminator() const { return end > contentEnd; }
    QStringView content(QStringView text) const { return text.sliced(start, contentEnd - start); }
    friend bool operator==(const Line &, const Line &) = default;
};

inline bool isTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Length of the line terminator starting at pos (0 when none, 2 for CR LF).
inline qsizetype terminatorLength(QStringView text, qsizetype pos)
{
    if (pos >= text.size()) return 0;
    const char16_t c = text[pos].unicode();
    if (c == u'\r') return (pos + 1 < text.size() && text[pos + 1] == u'\n') ? 2 : 1;
    return isTerminator(c) ? 1 : 0;
}

// `text` with each CR LF and each lone CR as one LF, and every other code
// unit as map(QChar) gives it (a QChar: the text keeps its length but for
// the CR LF pairs). A CR that ends `text` is a lone one.
template <class Map> QString crToLineFeed(QStringView text, Map &&map)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out.append(u'\n');
            i += terminatorLength(text, i) - 1;
        } else {
            out.append(map(c));
        }
    }
    return out;
}

// The line that begins at `start` (which must be a line start).
Line lineStartingAt(QStringView text, qsizetype start);

// Calls f(const Line &) for every line, in order. f may return void, or bool
// (false stops the walk).
template <class F> void forEach(QStringView text, F &&f)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (;;) {
        const Line line = lineStartingAt(text, start);
        if constexpr (std::is_same_v<decltype(f(line)), bool>) {
            if (!f(line)) return;
        } else {
            f(line);
        }
        if (line.end >= n) return;
        start = line.end;
    }
}

QList<Line> split(QStringView text);

// The line holding position `pos` (0 <= pos <= size), as the platform's
// line-range query for an empty range: a position just after a final line
// break lies on an empty line at the end of the text; a position between the
// CR and LF of a CR LF belongs to the line that CR LF ends.
Line lineAt(QStringView text, qsizetype pos);

} // namespace TextLines
