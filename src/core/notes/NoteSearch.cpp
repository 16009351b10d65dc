/*
 * Finds the notes that contain every folded word of a query, walking from the last note in the
 * list to the first until `limit` results are collected. A cheap unit scan of each note's folded
 * text rejects notes that lack a term. For the rest, FoldedText::find maps the first term back to
 * a range of the original text, which is cut into a one-line excerpt that records the match's
 * position inside it. Without terms, the first line with content is shown.
 */
#include "core/notes/NoteSearch.h"

#include "core/notes/Note.h"
#include "core/notes/NoteFoldCache.h"
#include "core/text/CharClass.h"
#include "core/text/FoldedText.h"
#include "core/text/GraphemeCursor.h"
#include "core/text/TextLines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NoteSearch {
namespace {

// Context counts UTF-16 units on each side of the match; the first-line cap counts grapheme
// clusters.
constexpr qsizetype excerptContext = 40;
constexpr qsizetype firstLineCharacters = 80;
const QChar ellipsis(0x2026);

// The query's words, folded: split at every run of White_Space.
QList<QString> foldedTerms(QStringView query)
{
    QList<QString> terms;
    qsizetype start = -1;
    // Runs one step past the end, which counts as a space, so a term reaching the end of the query
    // is closed too: "  Café au" gives "cafe" and "au", and an all-space query gives no terms.
    for (qsizetype i = 0; i <= query.size();) {
        int units = 1;
        const bool space =
            i == query.size() || CharClass::isWhiteSpace(CharClass::codePointAt(query, i, &units));
        if (space && start >= 0) {
            terms.append(FoldedText(query.sliced(start, i - start)).folded());
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
        i += units;
    }
    return terms;
}

// A grapheme cluster counts as a character that is not whitespace when its
// first code point is not White_Space (as the blank test of a note does).
bool hasContent(QStringView line)
{
    GraphemeCursor cursor(line);
    for (qsizetype i = 0; i < line.size(); i = cursor.next(i)) {
        if (!CharClass::isWhiteSpace(CharClass::codePointAt(line, i))) return true;
    }
    return false;
}

TextRange firstContentLine(QStringView text)
{
    TextRange found;
    TextLines::forEach(text, [&](const TextLines::Line &line) {
        if (!hasContent(line.content(text))) return true;
        found = {line.start, line.contentLength()};
        return false;
    });
    return found;
}

QString firstLineSnippet(QStringView line)
{
    const QStringView trimmed = CharClass::trimmedHorizontal(line);
    GraphemeCursor cursor(trimmed);
    qsizetype end = 0;
    // With 100 clusters the first 80 are kept and an ellipsis is appended; with 80 or fewer the
    // trimmed line is returned whole.
    for (qsizetype count = 0; count < firstLineCharacters && end < trimmed.size(); ++count)
        end = cursor.next(end);
    if (end >= trimmed.size()) return trimmed.toString();
    return trimmed.first(end).toString() + ellipsis;
}

bool splitsSurrogatePair(QStringView text, qsizetype pos)
{
    return pos > 0 && pos < text.size() && text[pos].isLowSurrogate() &&
           text[pos - 1].isHighSurrogate();
}

// Whether `needle` occurs in `hay` as FoldedText::find would take it (never
// cutting a surrogate pair): its offset, or -1. A keystroke scans every note
// that lacks a word, so the candidates are sifted eight units at a time by
// their first and last unit before the middle is compared.
qsizetype findUnits(QStringView hay, QStringView needle)
{
    const qsizetype n = hay.size();
    const qsizetype m = needle.size();
    if (m == 0 || m > n) return -1;
    const char16_t *h = reinterpret_cast<const char16_t *>(hay.data());
    const char16_t *p = reinterpret_cast<const char16_t *>(needle.data());
    // The first and last units already match when this runs, so only units 1 to m-2 are compared
    // (none when m is 1 or 2); a hit that cuts a surrogate pair at either end is rejected.
    const auto confirm = [&](qsizetype at) {
        return std::memcmp(h + at + 1, p + 1, std::size_t(m > 2 ? m - 2 : 0) * 2) == 0 &&
               !splitsSurrogatePair(hay, at) && !splitsSurrogatePair(hay, at + m);
    };
    qsizetype i = 0;
    const qsizetype lastStart = n - m; // the last offset a match can start at
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(p[0]));
    const __m128i last = _mm_set1_epi16(short(p[m - 1]));
    // Tests starts i..i+7 at once: `a` holds their first units and `b` the units m-1 further on.
    // Requiring i+7 <= lastStart keeps b's last unit, at i+m+6, inside the text.
    for (; i + 7 <= lastStart; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last))));
        while (mask) {
            // Each equal 16-bit lane sets two mask bits, so bit/2 is the lane. The lowest lane is
            // tried first, which keeps the earliest offset, and a rejected lane's two bits are
            // cleared.
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (confirm(at)) return at;
            mask &= ~(3u << bit);
        }
    }
#endif
    // Covers the starts the vector loop left over, or every start without SSE2.
    for (; i <= lastStart; ++i) {
        if (h[i] == p[0] && h[i + m - 1] == p[m - 1] && confirm(i)) return i;
    }
    return -1;
}

struct Excerpt {
    QString snippet;
    std::optional<TextRange> match;
};

// The line around the match, cut to about 40 units on each side.
Excerpt excerpt(QStringView text, TextRange match)
{
    const TextLines::Line line = TextLines::lineAt(text, match.location);
    // A match running past its line's content end is clipped to it.
    const qsizetype matchEnd = std::min(match.end(), line.contentEnd);
    const qsizetype matchLength = std::max<qsizetype>(matchEnd - match.location, 0);

    qsizetype start = std::max(line.start, match.location - excerptContext);
    // A cut that falls between the halves of a surrogate pair is widened by one unit.
    if (start > line.start && splitsSurrogatePair(text, start)) --start;
    qsizetype end = std::min(line.contentEnd, matchEnd + excerptContext);
    if (end < line.contentEnd && splitsSurrogatePair(text, end)) ++end;

    const QStringView piece = text.sliced(start, end - start);
    const QStringView trimmed = CharClass::trimmedBlanks(piece);
    const qsizetype leadingRemoved = trimmed.data() - piece.data();

    Excerpt out;
    const bool cutBefore = start > line.start;
    const bool cutAfter = end < line.contentEnd;
    out.snippet.reserve(trimmed.size() + 2);
    if (cutBefore) out.snippet += ellipsis;
    out.snippet += trimmed;
    if (cutAfter) out.snippet += ellipsis;

    // Maps the match into the snippet. A match at 100 with start 60, two leading blanks trimmed
    // and an ellipsis added lands at 100-60-2+1 = 39. A range that falls outside the snippet gets
    // no highlight.
    const qsizetype at = match.location - start - leadingRemoved + (cutBefore ? 1 : 0);
    if (at >= 0 && matchLength >= 1 && at + matchLength <= out.snippet.size())
        out.match = TextRange{at, matchLength};
    return out;
}

template <class FoldOf>
QList<NoteSearchResult> run(QStringView query, const QList<Note> &notes, qsizetype limit,
                            FoldOf &&foldOf)
{
    QList<NoteSearchResult> results;
    if (limit < 1) return results;
    const QList<QString> terms = foldedTerms(query);
    for (qsizetype index = notes.size() - 1; index >= 0; --index) {
        const Note &note = notes[index];
        if (note.isBlank()) continue;
        NoteSearchResult result;
        if (terms.isEmpty()) {
            const TextRange line = firstContentLine(note.text);
            result.match = {line.location, 0};
            result.snippet =
                firstLineSnippet(QStringView(note.text).sliced(line.location, line.length));
        } else {
            const FoldedText &folded = foldOf(note);
            qsizetype firstAt = -1;
            bool all = true;
            // Stops at the first missing term; `firstAt` is the offset of the query's first term,
            // not of the earliest term in the note.
            for (const QString &term : terms) {
                const qsizetype at = findUnits(folded.folded(), term);
                if (at < 0) {
                    all = false;
                    break;
                }
                if (firstAt < 0) firstAt = at;
            }
            if (!all) continue;
            const auto first = folded.find(note.text, terms.first(), firstAt);
            if (!first) continue; // cannot happen: the same hit is found again
            result.match = first->range;
            Excerpt cut = excerpt(note.text, first->range);
            result.snippet = std::move(cut.snippet);
            result.snippetMatch = cut.match;
        }
        result.noteId = note.id;
        result.noteIndex = index;
        result.modifiedAt = note.modifiedAt;
        results.append(std::move(result));
        if (results.size() >= limit) break;
    }
    return results;
}

} // namespace

QList<NoteSearchResult> search(QStringView query, const QList<Note> &notes, qsizetype limit)
{
    FoldedText scratch;
    // One FoldedText is reused for every note. The reference run receives stays valid only until
    // the next note is folded, and run uses it only within that note.
    return run(query, notes, limit, [&](const Note &note) -> const FoldedText & {
        scratch = FoldedText(note.text);
        return scratch;
    });
}

QList<NoteSearchResult> search(QStringView query, const QList<Note> &notes, qsizetype limit,
                               NoteFoldCache &folds)
{
    // Pruned first so the cache holds folds only for the notes passed now.
    folds.retainOnly(notes);
    return run(query, notes, limit,
               [&](const Note &note) -> const FoldedText & { return folds.fold(note); });
}

} // namespace NoteSearch
