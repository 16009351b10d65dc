#include "core/markdown/MarkdownParser.h"

#include "core/text/CharClass.h"
#include "core/text/RegexClass.h"

#include <algorithm>
#include <vector>

// Every matcher below stands in for one of the patterns of MarkdownPatterns
// (tests/reference) and gives the same matches (leftmost first, not
// overlapping), in time linear in the line (code spans: n log n), where the
// backtracking engine is quadratic on lines such as a long run of backticks or
// of "*a ".

namespace MarkdownParser {

namespace {

using RegexClass::atEnd;
using RegexClass::isLineTerminator;

inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// \s on the code unit: every White_Space character is in the BMP and no
// surrogate is White_Space, so one unit decides.
inline bool isSpaceUnit(char16_t c)
{
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
    return CharClass::isWhiteSpace(c);
}

inline qsizetype skipBlanks(QStringView s, qsizetype i)
{
    while (i < s.size() && isBlank(s[i].unicode()))
        ++i;
    return i;
}

// ^(#{1,6})(?:[ \t]+|$): the number of hashes and the match end.
std::optional<std::pair<int, qsizetype>> matchHeading(QStringView s)
{
    qsizetype n = 0;
    while (n < s.size() && s[n] == u'#')
        ++n;
    if (n < 1 || n > 6) return std::nullopt;
    if (n < s.size() && isBlank(s[n].unicode())) return std::pair{int(n), skipBlanks(s, n)};
    if (atEnd(s, n)) return std::pair{int(n), n};
    return std::nullopt;
}

} // namespace

// ^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$
bool isHorizontalRule(QStringView s)
{
    qsizetype i = 0;
    while (i < 3 && i < s.size() && s[i] == u' ')
        ++i;
    if (i >= s.size()) return false;
    const char16_t c = s[i].unicode();
    if (c != u'-' && c != u'*' && c != u'_') return false;
    // The rest may hold only blanks and the character (at least two more of
    // it), up to the end or to a final line terminator.
    auto fits = [&](qsizetype end) {
        int count = 0;
        for (qsizetype j = i + 1; j < end; ++j) {
            const char16_t d = s[j].unicode();
            if (d == c)
                ++count;
            else if (!isBlank(d))
                return false;
        }
        return count >= 2;
    };
    const qsizetype n = s.size();
    if (fits(n)) return true;
    return n - 1 > i && atEnd(s, n - 1) && fits(n - 1);
}

namespace {

// ^ {0,3}>[ \t]?: the match end.
std::optional<qsizetype> matchQuote(QStringView s)
{
    qsizetype i = 0;
    while (i < 3 && i < s.size() && s[i] == u' ')
        ++i;
    if (i >= s.size() || s[i] != u'>') return std::nullopt;
    ++i;
    if (i < s.size() && isBlank(s[i].unicode())) ++i;
    return i;
}

struct Found {
    qsizetype start, end;   // the whole match
    qsizetype inner, inEnd; // the styled group
};

// Smallest valid position >= a bound, for bounds that never decrease.
template <class Valid> class Forward {
public:
    Forward(qsizetype limit, Valid valid) : m_limit(limit), m_valid(valid) {}
    // `limit` when there is none.
    qsizetype next(qsizetype bound)
    {
        if (m_found >= bound) return m_found;
        for (qsizetype i = std::max(m_cursor, bound); i < m_limit; ++i) {
            if (m_valid(i)) {
                m_found = i;
                m_cursor = i + 1;
                return i;
            }
        }
        m_cursor = m_limit;
        m_found = m_limit;
        return m_limit;
    }

private:
    qsizetype m_limit;
    Valid m_valid;
    qsizetype m_cursor = 0;
    qsizetype m_found = -1;
};

// (`+)(?!`)(.+?)(?<!`)\1(?!`): the opening run is the rest of a backtick run
// from the start; the closing one is the first later run of exactly that
// length, with no line terminator before it.
void findCode(QStringView t, std::vector<Found> &out)
{
    struct Run {
        qsizetype start, length;
        int segment; // line terminators before the run
    };
    std::vector<Run> runs;
    int segment = 0;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = t[i].unicode();
        if (c == u'`') {
            qsizetype e = i;
            while (e < n && t[e] == u'`')
                ++e;
            runs.push_back({i, e - i, segment});
            i = e;
            continue;
        }
        if (isLineTerminator(c)) ++segment;
        ++i;
    }
    if (runs.size() < 2) return;
    // Runs by length, then position, to find the next run of a given length.
    std::vector<std::pair<qsizetype, qsizetype>> byLength;
    byLength.reserve(runs.size());
    for (qsizetype k = 0; k < qsizetype(runs.size()); ++k)
        byLength.emplace_back(runs[k].length, k);
    std::sort(byLength.begin(), byLength.end());

    for (qsizetype k = 0; k < qsizetype(runs.size()); ++k) {
        const Run &run = runs[k];
        const qsizetype e = run.start + run.length;
        if (e >= n || isLineTerminator(t[e].unicode()))
            continue; // the content needs a first character
        for (qsizetype p = run.start; p < e; ++p) {
            const qsizetype length = e - p;
            auto it = std::lower_bound(byLength.begin(), byLength.end(),
                                       std::pair<qsizetype, qsizetype>{length, k + 1});
            if (it == byLength.end() || it->first != length) continue;
            const Run &close = runs[it->second];
            if (close.segment != run.segment) continue;
            out.push_back({p, close.start + length, e, close.start});
            k = it->second; // matches do not overlap: go on after the closing run
            break;
        }
    }
}

// \[([^\]\n]+)\]\(([^)\s]+)(?:[ \t]+"[^"\n]*")?\)
// `inner` is the text; the address is returned through `urls`.
void findLinks(QStringView t, std::vector<Found> &out, std::vector<Found> &urls)
{
    const qsizetype n = t.size();
    qsizetype bracket = -1; // first "]" after the current "["
    qsizetype tailFor = -1; // the "]" whose tail was computed
    qsizetype tailEnd = -1; // match end after that "]", or -1
    qsizetype urlEnd = -1;
    for (qsizetype p = 0; p < n; ++p) {
        if (t[p] != u'[') continue;
        if (bracket <= p) {
            bracket = p + 1;
            while (bracket < n && t[bracket] != u']' && t[bracket] != u'\n')
                ++bracket;
        }
        if (bracket >= n || t[bracket] != u']') {
            // A line feed stops the text; the next "[" after it starts afresh.
            if (bracket < n) p = bracket;
            continue;
        }
        if (bracket == p + 1) continue; // the text needs one character
        if (tailFor != bracket) {
            tailFor = bracket;
            tailEnd = -1;
            qsizetype i = bracket + 1;
            if (i < n && t[i] == u'(') {
                const qsizetype urlStart = ++i;
                while (i < n && t[i] != u')' && !isSpaceUnit(t[i].unicode()))
                    ++i;
                urlEnd = i;
                if (i > urlStart && i < n) {
                    if (t[i] == u')') {
                        tailEnd = i + 1;
                    } else if (isBlank(t[i].unicode())) {
                        i = skipBlanks(t, i);
                        if (i < n && t[i] == u'"') {
                            ++i;
                            while (i < n && t[i] != u'"' && t[i] != u'\n')
                                ++i;
                            if (i + 1 < n && t[i] == u'"' && t[i + 1] == u')') tailEnd = i + 2;
                        }
                    }
                }
            }
        }
        if (tailEnd < 0) continue;
        out.push_back({p, tailEnd, p + 1, bracket});
        urls.push_back({p, tailEnd, bracket + 2, urlEnd});
        p = tailEnd - 1;
    }
}

// Characters an earlier kind of span claimed (a code span, a link's tail, a
// bold's markers), one flag per unit of the line: they never open or close a
// later kind, so the closing "**" of "**gras**, *italique*" neither opens an
// italic nor blocks the one after it.
using Claimed = std::vector<std::uint8_t>;

// (\*\*|__)(?=\S)(.+?)(?<=\S)\1 (markers "*" and "_") and
// ~~(?=\S)(.+?)(?<=\S)~~ (marker "~", second = 0), over unclaimed markers.
void findDoubled(QStringView t, const Claimed &claimed, char16_t first, char16_t second,
                 std::vector<Found> &out)
{
    const qsizetype n = t.size();
    if (n < 5) return;
    auto free2 = [&claimed](qsizetype i) { return !claimed[size_t(i)] && !claimed[size_t(i + 1)]; };
    auto closeOf = [&](char16_t m) {
        return [t, n, m, free2](qsizetype q) {
            return q + 1 < n && t[q] == m && t[q + 1] == m && !isSpaceUnit(t[q - 1].unicode()) &&
                   free2(q);
        };
    };
    Forward closeFirst(n, closeOf(first));
    Forward closeSecond(n, closeOf(second ? second : first));
    Forward breaker(n, [t](qsizetype i) { return isLineTerminator(t[i].unicode()); });
    for (qsizetype p = 0; p + 2 < n;) {
        const char16_t c = t[p].unicode();
        if ((c == first || (second && c == second)) && t[p + 1] == c &&
            !isSpaceUnit(t[p + 2].unicode()) && free2(p)) {
            const qsizetype q = (c == first ? closeFirst : closeSecond).next(p + 3);
            if (q < n && breaker.next(p + 2) > q) {
                out.push_back({p, q + 2, p + 2, q});
                p = q + 2;
                continue;
            }
        }
        ++p;
    }
}

// (?<![\\\w])M(?=\S)(.+?)(?<=\S)M(?!\w) for M "*" or "_", over unclaimed markers.
void findSingle(QStringView t, const Claimed &claimed, char16_t m, std::vector<Found> &out)
{
    const qsizetype n = t.size();
    if (n < 3) return;
    Forward close(n, [t, n, m, &claimed](qsizetype q) {
        if (t[q] != m || q == 0 || claimed[size_t(q)] || isSpaceUnit(t[q - 1].unicode()))
            return false;
        return q + 1 == n || !RegexClass::isWord(CharClass::codePointAt(t, q + 1));
    });
    Forward breaker(n, [t](qsizetype i) { return isLineTerminator(t[i].unicode()); });
    for (qsizetype p = 0; p + 1 < n;) {
        if (t[p] == m && !claimed[size_t(p)] && !isSpaceUnit(t[p + 1].unicode())) {
            bool open = true;
            if (p > 0) {
                const char32_t before = CharClass::codePointBefore(t, p);
                open = before != U'\\' && !RegexClass::isWord(before);
            }
            if (open) {
                const qsizetype q = close.next(p + 2);
                if (q < n && breaker.next(p + 1) > q) {
                    out.push_back({p, q + 1, p + 1, q});
                    p = q + 1;
                    continue;
                }
            }
        }
        ++p;
    }
}

bool isMarkdownBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

class Parser {
public:
    explicit Parser(QList<MarkdownSpan> &out) : m_out(out) {}

    void parseLine(QStringView line, qsizetype offset)
    {
        m_offset = offset;
        if (line.isEmpty()) return;
        if (auto h = matchHeading(line)) {
            add(MarkdownStyle::heading(h->first), 0, line.size());
            add(MarkdownStyle::Kind::syntax, 0, h->second);
            parseInline(line, h->second);
            return;
        }
        if (isHorizontalRule(line)) {
            add(MarkdownStyle::Kind::horizontalRule, 0, line.size());
            add(MarkdownStyle::Kind::syntax, 0, line.size());
            return;
        }
        if (auto q = matchQuote(line)) {
            add(MarkdownStyle::Kind::quote, 0, line.size());
            add(MarkdownStyle::Kind::syntax, 0, *q);
            parseInline(line, *q);
            return;
        }
        if (auto item = matchListItem(line)) {
            add(MarkdownStyle::Kind::listMarker, item->markerStart, item->markerEnd);
            qsizetype from = item->end;
            if (auto box = matchTaskBox(line, from)) {
                add(MarkdownStyle::task(box->checked()), box->start, box->end);
                if (box->checked()) add(MarkdownStyle::Kind::completedTask, box->end, line.size());
                from = box->end;
            }
            parseInline(line, from);
            return;
        }
        parseInline(line, 0);
    }

private:
    void add(MarkdownStyle style, qsizetype start, qsizetype end)
    {
        if (end > start) m_out.append(MarkdownSpan(style, {m_offset + start, end - start}));
    }

    void claim(qsizetype start, qsizetype end)
    {
        std::fill(m_claimed.begin() + start, m_claimed.begin() + end, 1);
        m_anyClaim = true;
    }

    bool touches(qsizetype start, qsizetype end) const
    {
        if (!m_anyClaim) return false;
        for (qsizetype i = start; i < end; ++i)
            if (m_claimed[size_t(i)]) return true;
        return false;
    }

    void parseInline(QStringView line, qsizetype from)
    {
        if (from >= line.size()) return;
        const QStringView t = line.sliced(from);
        bool code = false, link = false, star = false, under = false, tilde = false;
        for (QChar ch : t) {
            switch (ch.unicode()) {
            case u'`':
                code = true;
                break;
            case u'[':
                link = true;
                break;
            case u'*':
                star = true;
                break;
            case u'_':
                under = true;
                break;
            case u'~':
                tilde = true;
                break;
            default:
                break;
            }
        }
        if (!(code || link || star || under || tilde)) return;
        const qsizetype base = m_offset;
        m_offset += from;
        m_anyClaim = false;
        m_claimed.assign(size_t(t.size()), 0);

        if (code) {
            m_found.clear();
            findCode(t, m_found);
            for (const Found &f : m_found) {
                const qsizetype run = f.inner - f.start;
                add(MarkdownStyle::Kind::inlineCode, f.start, f.end);
                add(MarkdownStyle::Kind::syntax, f.start, f.inner);
                add(MarkdownStyle::Kind::syntax, f.end - run, f.end);
                claim(f.start, f.end);
            }
        }
        if (link) {
            m_found.clear();
            m_urls.clear();
            findLinks(t, m_found, m_urls);
            for (size_t i = 0; i < m_found.size(); ++i) {
                const Found &f = m_found[i];
                if (touches(f.start, f.end)) continue;
                add(MarkdownStyle::Kind::syntax, f.start, f.start + 1);
                add(MarkdownStyle::Kind::linkText, f.inner, f.inEnd);
                add(MarkdownStyle::Kind::syntax, f.inEnd, f.end);
                add(MarkdownStyle::Kind::linkUrl, m_urls[i].inner, m_urls[i].inEnd);
                claim(f.inEnd, f.end);
            }
        }
        if (star || under) {
            m_found.clear();
            findDoubled(t, m_claimed, u'*', u'_', m_found);
            delimited(2, MarkdownStyle::Kind::bold);
        }
        if (tilde) {
            m_found.clear();
            findDoubled(t, m_claimed, u'~', 0, m_found);
            delimited(2, MarkdownStyle::Kind::strikethrough);
        }
        if (star) {
            m_found.clear();
            findSingle(t, m_claimed, u'*', m_found);
            delimited(1, MarkdownStyle::Kind::italic);
        }
        if (under) {
            m_found.clear();
            findSingle(t, m_claimed, u'_', m_found);
            delimited(1, MarkdownStyle::Kind::italic);
        }
        m_offset = base;
    }

    // The matches' markers are unclaimed (the finders skip claimed ones).
    void delimited(qsizetype marker, MarkdownStyle::Kind kind)
    {
        for (const Found &f : m_found) {
            add(kind, f.inner, f.inEnd);
            add(MarkdownStyle::Kind::syntax, f.start, f.start + marker);
            add(MarkdownStyle::Kind::syntax, f.end - marker, f.end);
            claim(f.start, f.start + marker);
            claim(f.end - marker, f.end);
        }
    }

    QList<MarkdownSpan> &m_out;
    qsizetype m_offset = 0;
    Claimed m_claimed;
    bool m_anyClaim = false;
    std::vector<Found> m_found;
    std::vector<Found> m_urls;
};

} // namespace

std::optional<ListItemMatch> matchListItem(QStringView s)
{
    const qsizetype n = s.size();
    const qsizetype markerStart = skipBlanks(s, 0);
    if (markerStart >= n) return std::nullopt;
    qsizetype markerEnd;
    const char16_t c = s[markerStart].unicode();
    if (c == u'-' || c == u'*' || c == u'+') {
        markerEnd = markerStart + 1;
    } else {
        qsizetype i = markerStart;
        int digits = 0;
        while (i < n && digits <= 9) {
            int units = 1;
            if (!RegexClass::isDigit(CharClass::codePointAt(s, i, &units))) break;
            i += units;
            ++digits;
        }
        if (digits < 1 || digits > 9 || i >= n || (s[i] != u'.' && s[i] != u')'))
            return std::nullopt;
        markerEnd = i + 1;
    }
    if (markerEnd < n && isBlank(s[markerEnd].unicode()))
        return ListItemMatch{markerStart, markerEnd, skipBlanks(s, markerEnd)};
    if (atEnd(s, markerEnd)) return ListItemMatch{markerStart, markerEnd, markerEnd};
    return std::nullopt;
}

std::optional<TaskBoxMatch> matchTaskBox(QStringView s, qsizetype at)
{
    if (at < 0 || at + 3 > s.size() || s[at] != u'[' || s[at + 2] != u']') return std::nullopt;
    const char16_t box = s[at + 1].unicode();
    if (box != u' ' && box != u'x' && box != u'X') return std::nullopt;
    const qsizetype end = at + 3;
    if (end < s.size() && isBlank(s[end].unicode())) return TaskBoxMatch{at, end, box};
    // $ within the searched range [at, line end).
    if (atEnd(s.sliced(at), 3)) return TaskBoxMatch{at, end, box};
    return std::nullopt;
}

namespace {

// The fence marker (u'`' or u'~') that a line opens or closes with, or 0.
char16_t fenceMarker(QStringView trimmed)
{
    if (trimmed.size() < 3) return 0;
    const char16_t c = trimmed[0].unicode();
    return (c == u'`' || c == u'~') && trimmed[1] == c && trimmed[2] == c ? c : 0;
}

// Whether the line (its leading spaces left out) closes the open fence.
bool closesFence(QStringView trimmed, char16_t openFence)
{
    return fenceMarker(trimmed) == openFence && CharClass::all(trimmed, [&](char32_t c) {
               return c == openFence || CharClass::isWhiteSpace(c);
           });
}

QStringView withoutLeadingSpaces(QStringView line)
{
    qsizetype spaces = 0;
    while (spaces < line.size() && line[spaces] == u' ')
        ++spaces;
    return line.sliced(spaces);
}

// Each line of `text` with its range, in order.
template <class F> void forEachLine(QStringView text, F &&f)
{
    const qsizetype n = text.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.data());
    qsizetype start = 0;
    do {
        qsizetype contentEnd = start;
        while (contentEnd < n && !isMarkdownBreak(p[contentEnd]))
            ++contentEnd;
        qsizetype next = contentEnd;
        if (next < n) next += (p[next] == u'\r' && next + 1 < n && p[next + 1] == u'\n') ? 2 : 1;
        f(text.sliced(start, contentEnd - start), TextRange{start, contentEnd - start});
        start = next;
    } while (start < n);
}

} // namespace

QList<MarkdownSpan> spans(QStringView text)
{
    char16_t fence = 0;
    return spans(text, fence);
}

QList<MarkdownSpan> spans(QStringView text, char16_t &openFence)
{
    QList<MarkdownSpan> out;
    Parser parser(out);
    forEachLine(text, [&](QStringView line, const TextRange &range) {
        const QStringView trimmed = withoutLeadingSpaces(line);
        const char16_t marker = fenceMarker(trimmed);
        if (openFence == 0) {
            if (marker != 0) {
                openFence = marker;
                out.append(MarkdownSpan(MarkdownStyle::Kind::codeBlock, range));
                out.append(MarkdownSpan(MarkdownStyle::Kind::syntax, range));
            } else {
                parser.parseLine(line, range.location);
            }
        } else {
            out.append(MarkdownSpan(MarkdownStyle::Kind::codeBlock, range));
            if (closesFence(trimmed, openFence)) {
                openFence = 0;
                out.append(MarkdownSpan(MarkdownStyle::Kind::syntax, range));
            }
        }
    });
    return out;
}

char16_t fenceAfter(QStringView text, char16_t openFence)
{
    forEachLine(text, [&](QStringView line, const TextRange &) {
        const QStringView trimmed = withoutLeadingSpaces(line);
        if (openFence == 0)
            openFence = fenceMarker(trimmed);
        else if (closesFence(trimmed, openFence))
            openFence = 0;
    });
    return openFence;
}

} // namespace MarkdownParser
