#include "core/eval/KeywordCalculator.h"

#include "core/calc/CalcColor.h"
#include "core/markdown/MarkdownParser.h"
#include "core/text/CharClass.h"
#include "core/text/RegexClass.h"

#include <charconv>
#include <clocale>
#include <cstdlib>

// The matchers below stand in for the patterns of KeywordPatterns in
// tests/reference (tests compare both over the cases and the fuzz corpus):
// they run on every line of every evaluation.

namespace KeywordCalculator {

namespace {

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// ^ {0,3}#{1,6}(?:[ \t]|$)
bool isHeading(QStringView s)
{
    qsizetype i = 0;
    // At most three leading spaces are skipped. With a fourth space, s[3] is a space rather than
    // '#', so hashes stays 0 and the line is no heading.
    while (i < 3 && i < s.size() && s[i] == u' ')
        ++i;
    qsizetype hashes = 0;
    while (i + hashes < s.size() && s[i + hashes] == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6) return false;
    const qsizetype after = i + hashes;
    // "##" at the end of the text and "## a" match; "##a" and seven hashes do not.
    return (after < s.size() && isBlank(s[after])) || RegexClass::atEnd(s, after);
}

// ^[ \t]*(?:>[ \t]?)+: the match end, or 0 when there is none.
qsizetype quoteEnd(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    if (i >= s.size() || s[i] != u'>') return 0;
    // Each '>' may take one blank after it. For "> > x": i goes 0→1→2 on the first pair, then
    // 2→3→4 on the second, and stops at 'x', returning 4.
    while (i < s.size() && s[i] == u'>') {
        ++i;
        if (i < s.size() && isBlank(s[i])) ++i;
    }
    return i;
}

// A run of \d from i: its end, and how many code points it holds (counting
// stops after `limit`).
qsizetype digitRun(QStringView s, qsizetype i, int *count, int limit = INT_MAX)
{
    int k = 0;
    // The limit counts code points, not UTF-16 units, so a supplementary digit counts once.
    while (i < s.size() && k < limit) {
        int units = 1;
        if (!RegexClass::isDigit(CharClass::codePointAt(s, i, &units))) break;
        i += units;
        ++k;
    }
    *count = k;
    return i;
}

inline bool isGroupSpace(QChar c)
{
    return c == u' ' || c == u'\u00a0' || c == u'\u202f';
}

struct NumberMatch {
    qsizetype signStart = 0, intStart = 0, intEnd = 0;
    qsizetype fracStart = -1, fracEnd = -1;
};

// The last match of
// (?<![\w.,])([-+\x{2212}]?)(\d{1,3}(?:[ \x{00A0}\x{202F}]\d{3})+|\d+)(?:[.,](\d+))?
std::optional<NumberMatch> lastNumber(QStringView s)
{
    std::optional<NumberMatch> last;
    const qsizetype n = s.size();
    qsizetype pos = 0;
    while (pos < n) {
        const QChar c = s[pos];
        int units = 1;
        const bool sign = c == u'-' || c == u'+' || c == u'\u2212';
        // codePointAt sets units, so a surrogate pair is stepped over whole.
        if (!sign && !RegexClass::isDigit(CharClass::codePointAt(s, pos, &units))) {
            pos += units;
            continue;
        }
        if (pos > 0) {
            const char32_t before = CharClass::codePointBefore(s, pos);
            // This is the lookbehind. \w covers digits, so a match never starts inside a digit
            // run. In "v1.5", '1' follows 'v' and '5' follows '.', so neither starts a match.
            if (before == U'.' || before == U',' || RegexClass::isWord(before)) {
                pos += units;
                continue;
            }
        }
        NumberMatch m;
        m.signStart = pos;
        m.intStart = sign ? pos + 1 : pos;
        int digits = 0;
        m.intEnd = digitRun(s, m.intStart, &digits);
        // A sign without digits, as in "-x", advances one character and scanning goes on.
        if (digits == 0) {
            pos += units;
            continue;
        }
        // Grouping is tried only after a run of one to three digits. Each group must be one
        // separator and exactly three digits. In "1 234 56" the match ends after "234", and "56",
        // preceded by a space, then matches on its own and becomes the last number.
        if (digits <= 3) {
            qsizetype g = m.intEnd;
            while (g < n && isGroupSpace(s[g])) {
                int three = 0;
                const qsizetype e = digitRun(s, g + 1, &three, 3);
                if (three < 3) break;
                g = e;
            }
            m.intEnd = g;
        }
        qsizetype end = m.intEnd;
        if (end < n && (s[end] == u'.' || s[end] == u',')) {
            int frac = 0;
            const qsizetype e = digitRun(s, end + 1, &frac);
            if (frac > 0) {
                m.fracStart = end + 1;
                m.fracEnd = e;
                end = e;
            }
        }
        // Scanning resumes after this match, and every later match overwrites it, so the rightmost
        // non-overlapping match is returned.
        last = m;
        pos = end;
    }
    return last;
}

// (?i)^(?:rgba?|hsl)\s*\(
bool startsWithColorFunction(QStringView s)
{
    // The characters that match each letter case-insensitively (ICU's case
    // closure: the long s U+017F matches "s").
    auto is = [&](qsizetype i, char16_t lower) {
        if (i >= s.size()) return false;
        const char16_t c = s[i].unicode();
        // lower - 32 is the ASCII capital letter of the same name.
        return c == lower || c == lower - 32 || (lower == u's' && c == 0x017F);
    };
    qsizetype i;
    // "rgba" advances to index 4 and "rgb" to 3. The spaces before "(" are then skipped, so "RGB
    // (" matches.
    if (is(0, u'r') && is(1, u'g') && is(2, u'b'))
        i = is(3, u'a') ? 4 : 3;
    else if (is(0, u'h') && is(1, u's') && is(2, u'l'))
        i = 3;
    else
        return false;
    while (i < s.size() && CharClass::isWhiteSpace(s[i].unicode()))
        ++i;
    return i < s.size() && s[i] == u'(';
}

// ^\d+([-/.])\d+(?:\1\d+)+$
bool matchesDateLike(QStringView s)
{
    int count = 0;
    qsizetype i = digitRun(s, 0, &count);
    // The first run needs at least one digit and a following separator. The first separator found
    // is the only one allowed afterwards.
    if (count == 0 || i >= s.size()) return false;
    const QChar separator = s[i];
    if (separator != u'-' && separator != u'/' && separator != u'.') return false;
    int groups = 1;
    while (i < s.size() && s[i] == separator) {
        const qsizetype e = digitRun(s, i + 1, &count);
        if (count == 0) break;
        i = e;
        ++groups;
    }
    // "12/03/2024" has three groups and matches. "1.5" has only two groups, so decimals pass.
    // "1-2/3" stops at '/', and the atEnd check fails.
    return groups >= 3 && RegexClass::atEnd(s, i);
}

// The text-to-double conversion of the platform: the whole text must read.
std::optional<double> toDouble(const char *text, qsizetype size)
{
    // An empty buffer, such as an integer part with only non-ASCII digits, gives none.
    if (size == 0) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(text, text + size, v);
    if (r.ptr != text + size) return std::nullopt;
    // from_chars still consumes the digits when the value is out of range. strtod_l then yields
    // the infinity or denormal it would round to. It reads a NUL-terminated copy in a C locale
    // created once, so '.' is the decimal point whatever the process locale is.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small: strtod gives the infinity, zero or denormal.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        const QByteArray copy(text, size);
        v = strtod_l(copy.constData(), nullptr, c);
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    return v;
}

} // namespace

bool isStructural(QStringView line, bool includingQuotes)
{
    // A line of blanks only, including an empty line, is structural.
    if (CharClass::all(line, CharClass::isBlank)) return true;
    if (isHeading(line) || MarkdownParser::isHorizontalRule(line)) return true;
    return includingQuotes && quoteEnd(line) > 0;
}

Stripped strip(QStringView line)
{
    // contentStart adds the quote prefix length back, because the list and box offsets are
    // measured in rest.
    const qsizetype start = quoteEnd(line);
    const QStringView rest = line.sliced(start);
    if (auto item = MarkdownParser::matchListItem(rest)) {
        if (auto box = MarkdownParser::matchTaskBox(rest, item->end))
            return {rest.sliced(box->end), box->checked(), start + box->end};
        return {rest.sliced(item->end), std::nullopt, start + item->end};
    }
    return {rest, std::nullopt, start};
}

bool looksLikeDate(QStringView text)
{
    return matchesDateLike(CharClass::trimmedHorizontal(text));
}

std::optional<double> value(QStringView content)
{
    const QStringView trimmed = CharClass::trimmedHorizontal(content);
    // The colour and date checks see the trimmed text. The number search below sees the content
    // itself, so its indexes address content directly.
    if (CalcColor::parse(trimmed) || startsWithColorFunction(trimmed) || matchesDateLike(trimmed))
        return std::nullopt;
    const auto m = lastNumber(content);
    if (!m) return std::nullopt;
    char buffer[128];
    QByteArray large;
    // Without a fraction, fracEnd - fracStart is -1 - -1 = 0. The +2 covers the decimal point.
    // Group separators inside the integer range are counted but never copied, so this bound may be
    // larger than needed.
    const qsizetype needed = (m->intEnd - m->intStart) + (m->fracEnd - m->fracStart) + 2;
    char *out = buffer;
    if (needed > qsizetype(sizeof buffer)) {
        large.resize(needed);
        out = large.data();
    }
    qsizetype size = 0;
    for (qsizetype i = m->intStart; i < m->intEnd; ++i)
        if (content[i] >= u'0' && content[i] <= u'9') out[size++] = char(content[i].unicode());
    if (m->fracStart >= 0) {
        out[size++] = '.';
        for (qsizetype i = m->fracStart; i < m->fracEnd; ++i) {
            // Other scripts' digits do not convert.
            if (content[i] < u'0' || content[i] > u'9') return std::nullopt;
            out[size++] = char(content[i].unicode());
        }
    }
    const auto v = toDouble(out, size);
    if (!v) return std::nullopt;
    // Without a sign, signStart equals intStart, so the character read is a digit and the value
    // stays positive. For "−3" the result is -3.
    const QChar sign = content[m->signStart];
    return (sign == u'-' || sign == u'\u2212') ? -*v : *v;
}

} // namespace KeywordCalculator
