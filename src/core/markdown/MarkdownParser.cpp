#include "core/markdown/MarkdownParser.h"

#include "core/text/CharClass.h"
#include "core/text/RegexClass.h"

#include <algorithm>
#include <bit>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Searches of a run of code units for the first unit of a kind, eight units
// at a time: lines are scanned several times (line breaks, then each kind of
// marker), and most of their units are none of these.
struct OneOf {
    char16_t a, b; // b == a for one unit
    bool operator()(char16_t c) const { return c == a || c == b; }
#if defined(__SSE2__)
    __m128i operator()(__m128i v) const
    {
        return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(a))),
                            _mm_cmpeq_epi16(v, _mm_set1_epi16(short(b))));
    }
#endif
};

// LF, CR, U+2028 and U+2029: where the note's lines end.
struct LineBreak {
    bool operator()(char16_t c) const
    {
        return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
    }
#if defined(__SSE2__)
    __m128i operator()(__m128i v) const
    {
        // U+2028 and U+2029 differ in their low bit only.
        return _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'\n')),
                         _mm_cmpeq_epi16(v, _mm_set1_epi16(u'\r'))),
            _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(1)), _mm_set1_epi16(0x2029)));
    }
#endif
};

// What `.` does not match: LF, VT, FF, CR, U+0085, U+2028, U+2029.
struct Terminator {
    bool operator()(char16_t c) const { return isLineTerminator(c); }
#if defined(__SSE2__)
    __m128i operator()(__m128i v) const
    {
        // LF to CR: v - LF below 4, as signed 16-bit numbers after a shift
        // of the range to the bottom.
        const __m128i low = _mm_cmplt_epi16(_mm_sub_epi16(v, _mm_set1_epi16(short(0x800A))),
                                            _mm_set1_epi16(short(0x8004)));
        return _mm_or_si128(
            _mm_or_si128(low, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0085))),
            _mm_cmpeq_epi16(_mm_or_si128(v, _mm_set1_epi16(1)), _mm_set1_epi16(0x2029)));
    }
#endif
};

// The first index of [i, n) whose unit is of the kind, or n.
template <class Kind> qsizetype findUnit(const char16_t *p, qsizetype i, qsizetype n, Kind kind)
{
#if defined(__SSE2__)
    // Where the kind is dense (a line of "*a *a …") the next one is near:
    // the first units are looked at one by one.
    for (const qsizetype near = std::min(n, i + 4); i < near; ++i)
        if (kind(p[i])) return i;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (const int mask = _mm_movemask_epi8(kind(v)))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
    if (i < n && n >= 8) {
        // The last eight units, overlapping those already seen.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 8));
        const unsigned seen = (1u << (2 * (i - (n - 8)))) - 1;
        const unsigned mask = unsigned(_mm_movemask_epi8(kind(v))) & ~seen;
        return mask ? n - 8 + std::countr_zero(mask) / 2 : n;
    }
#endif
    while (i < n && !kind(p[i]))
        ++i;
    return i;
}

template <class Kind> qsizetype findUnit(QStringView t, qsizetype i, qsizetype n, Kind kind)
{
    return findUnit(reinterpret_cast<const char16_t *>(t.data()), i, n, kind);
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

// Smallest valid position >= a bound, for bounds that never decrease. Only
// positions whose unit is of `kind` can be valid.
template <class Kind, class Valid> class Forward {
public:
    Forward(QStringView text, qsizetype limit, Kind kind, Valid valid)
        : m_text(text), m_limit(limit), m_kind(kind), m_valid(valid)
    {}
    // `limit` when there is none.
    qsizetype next(qsizetype bound)
    {
        if (m_found >= bound) return m_found;
        for (qsizetype i = std::max(m_cursor, bound);
             (i = findUnit(m_text, i, m_limit, m_kind)) < m_limit; ++i) {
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
    QStringView m_text;
    qsizetype m_limit;
    Kind m_kind;
    Valid m_valid;
    qsizetype m_cursor = 0;
    qsizetype m_found = -1;
};

// The backtick runs of a line, kept between lines so that a line with code
// allocates nothing.
struct CodeRuns {
    struct Run {
        qsizetype start, length;
        int segment; // line terminators before the run
    };
    std::vector<Run> runs;
    // (length, index) of every run, sorted: the next run of a given length
    // by binary search, when there are many.
    std::vector<std::pair<qsizetype, qsizetype>> byLength;
};

// (`+)(?!`)(.+?)(?<!`)\1(?!`): the opening run is the rest of a backtick run
// from the start; the closing one is the first later run of exactly that
// length, with no line terminator before it.
void findCode(QStringView t, CodeRuns &scratch, std::vector<Found> &out)
{
    std::vector<CodeRuns::Run> &runs = scratch.runs;
    runs.clear();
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
    const qsizetype count = qsizetype(runs.size());
    if (count < 2) return;
    // A few runs are looked through; many are sorted once, so that a line of
    // runs of every length stays n log n.
    constexpr qsizetype few = 16;
    std::vector<std::pair<qsizetype, qsizetype>> &byLength = scratch.byLength;
    if (count > few) {
        byLength.clear();
        for (qsizetype k = 0; k < count; ++k)
            byLength.emplace_back(runs[size_t(k)].length, k);
        std::sort(byLength.begin(), byLength.end());
    }
    // The first run after k of exactly `length`, or -1.
    auto nextOfLength = [&](qsizetype k, qsizetype length) -> qsizetype {
        if (count <= few) {
            for (qsizetype j = k + 1; j < count; ++j)
                if (runs[size_t(j)].length == length) return j;
            return -1;
        }
        const auto it = std::lower_bound(byLength.begin(), byLength.end(),
                                         std::pair<qsizetype, qsizetype>{length, k + 1});
        return it == byLength.end() || it->first != length ? -1 : it->second;
    };

    for (qsizetype k = 0; k < count; ++k) {
        const CodeRuns::Run &run = runs[size_t(k)];
        const qsizetype e = run.start + run.length;
        if (e >= n || isLineTerminator(t[e].unicode()))
            continue; // the content needs a first character
        for (qsizetype p = run.start; p < e; ++p) {
            const qsizetype length = e - p;
            const qsizetype j = nextOfLength(k, length);
            if (j < 0) continue;
            const CodeRuns::Run &close = runs[size_t(j)];
            if (close.segment != run.segment) continue;
            out.push_back({p, close.start + length, e, close.start});
            k = j; // matches do not overlap: go on after the closing run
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
        return Forward(t, n, OneOf{m, m}, [t, n, m, free2](qsizetype q) {
            return q + 1 < n && t[q + 1] == m && !isSpaceUnit(t[q - 1].unicode()) && free2(q);
        });
    };
    auto closeFirst = closeOf(first);
    auto closeSecond = closeOf(second ? second : first);
    Forward breaker(t, n, Terminator{}, [](qsizetype) { return true; });
    const OneOf markers{first, second ? second : first};
    for (qsizetype p = 0; (p = findUnit(t, p, n - 2, markers)) < n - 2;) {
        const char16_t c = t[p].unicode();
        if (t[p + 1] == c && !isSpaceUnit(t[p + 2].unicode()) && free2(p)) {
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
    Forward close(t, n, OneOf{m, m}, [t, n, &claimed](qsizetype q) {
        if (q == 0 || claimed[size_t(q)] || isSpaceUnit(t[q - 1].unicode())) return false;
        return q + 1 == n || !RegexClass::isWord(CharClass::codePointAt(t, q + 1));
    });
    Forward breaker(t, n, Terminator{}, [](qsizetype) { return true; });
    for (qsizetype p = 0; (p = findUnit(t, p, n - 1, OneOf{m, m})) < n - 1;) {
        if (!claimed[size_t(p)] && !isSpaceUnit(t[p + 1].unicode())) {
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

// The characters that can open an inline span, as bits.
constexpr unsigned codeMarker = 1, linkMarker = 2, starMarker = 4, underscoreMarker = 8,
                   tildeMarker = 16;

// Which of the characters that open inline spans the text holds. Most lines
// hold none, or one kind.
unsigned inlineMarkers(QStringView text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    unsigned markers = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i backtick = _mm_set1_epi16(u'`'), bracket = _mm_set1_epi16(u'['),
                      star = _mm_set1_epi16(u'*'), underscore = _mm_set1_epi16(u'_'),
                      tilde = _mm_set1_epi16(u'~');
        __m128i anyBacktick = _mm_setzero_si128(), anyBracket = anyBacktick, anyStar = anyBacktick,
                anyUnderscore = anyBacktick, anyTilde = anyBacktick;
        auto look = [&](const char16_t *at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            anyBacktick = _mm_or_si128(anyBacktick, _mm_cmpeq_epi16(v, backtick));
            anyBracket = _mm_or_si128(anyBracket, _mm_cmpeq_epi16(v, bracket));
            anyStar = _mm_or_si128(anyStar, _mm_cmpeq_epi16(v, star));
            anyUnderscore = _mm_or_si128(anyUnderscore, _mm_cmpeq_epi16(v, underscore));
            anyTilde = _mm_or_si128(anyTilde, _mm_cmpeq_epi16(v, tilde));
        };
        for (; i + 8 <= n; i += 8)
            look(p + i);
        // The last eight units again, overlapping: no scalar tail.
        if (i < n) look(p + n - 8);
        i = n;
        markers = (_mm_movemask_epi8(anyBacktick) ? codeMarker : 0) |
                  (_mm_movemask_epi8(anyBracket) ? linkMarker : 0) |
                  (_mm_movemask_epi8(anyStar) ? starMarker : 0) |
                  (_mm_movemask_epi8(anyUnderscore) ? underscoreMarker : 0) |
                  (_mm_movemask_epi8(anyTilde) ? tildeMarker : 0);
    }
#endif
    for (; i < n; ++i) {
        switch (p[i]) {
        case u'`':
            markers |= codeMarker;
            break;
        case u'[':
            markers |= linkMarker;
            break;
        case u'*':
            markers |= starMarker;
            break;
        case u'_':
            markers |= underscoreMarker;
            break;
        case u'~':
            markers |= tildeMarker;
            break;
        default:
            break;
        }
    }
    return markers;
}

// Spans go to the list in batches: appending them one by one costs more
// than finding them.
class SpanSink {
public:
    explicit SpanSink(QList<MarkdownSpan> &out) : m_out(out) {}
    ~SpanSink() { flush(); }
    SpanSink(const SpanSink &) = delete;
    SpanSink &operator=(const SpanSink &) = delete;

    inline void add(MarkdownStyle style, TextRange range)
    {
        if (m_used == batch) [[unlikely]]
            flush();
        new (m_buffer + m_used * sizeof(MarkdownSpan)) MarkdownSpan(style, range);
        ++m_used;
    }

private:
    [[gnu::noinline]] void flush()
    {
        const auto *first = std::launder(reinterpret_cast<const MarkdownSpan *>(m_buffer));
        using It = QList<MarkdownSpan>::const_iterator;
        m_out.append(It(first), It(first + m_used));
        m_used = 0;
    }

    static constexpr qsizetype batch = 256;
    static_assert(std::is_trivially_copyable_v<MarkdownSpan> &&
                  std::is_trivially_destructible_v<MarkdownSpan>);
    QList<MarkdownSpan> &m_out;
    alignas(MarkdownSpan) unsigned char m_buffer[batch * sizeof(MarkdownSpan)];
    qsizetype m_used = 0;
};

class Parser {
public:
    explicit Parser(SpanSink &out) : m_out(out) {}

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
    inline void add(MarkdownStyle style, qsizetype start, qsizetype end)
    {
        if (end > start) m_out.add(style, {m_offset + start, end - start});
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
        const unsigned markers = inlineMarkers(t);
        if (!markers) return;
        const bool code = markers & codeMarker, link = markers & linkMarker,
                   star = markers & starMarker, under = markers & underscoreMarker,
                   tilde = markers & tildeMarker;
        const qsizetype base = m_offset;
        m_offset += from;
        m_anyClaim = false;
        m_claimed.assign(size_t(t.size()), 0);

        if (code) {
            m_found.clear();
            findCode(t, m_codeRuns, m_found);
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

    SpanSink &m_out;
    qsizetype m_offset = 0;
    Claimed m_claimed;
    bool m_anyClaim = false;
    std::vector<Found> m_found;
    std::vector<Found> m_urls;
    CodeRuns m_codeRuns;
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
        const qsizetype contentEnd = findUnit(p, start, n, LineBreak{});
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
    QList<MarkdownSpan> spans;
    // Notes give about one span per dozen characters: room for most texts
    // at once, instead of growing (and copying) the list many times.
    spans.reserve(text.size() / 8 + 8);
    {
        SpanSink out(spans);
        Parser parser(out);
        forEachLine(text, [&](QStringView line, const TextRange &range) {
            const QStringView trimmed = withoutLeadingSpaces(line);
            const char16_t marker = fenceMarker(trimmed);
            if (openFence == 0) {
                if (marker != 0) {
                    openFence = marker;
                    out.add(MarkdownStyle::Kind::codeBlock, range);
                    out.add(MarkdownStyle::Kind::syntax, range);
                } else {
                    parser.parseLine(line, range.location);
                }
            } else {
                out.add(MarkdownStyle::Kind::codeBlock, range);
                if (closesFence(trimmed, openFence)) {
                    openFence = 0;
                    out.add(MarkdownStyle::Kind::syntax, range);
                }
            }
        });
    }
    return spans;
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
