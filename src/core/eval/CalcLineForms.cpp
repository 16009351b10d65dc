#include "core/eval/CalcLineForms.h"

#include "core/text/CharClass.h"
#include "core/text/RegexClass.h"

namespace CalcLineForms {

namespace {

// \s on one code unit: White_Space lies in the BMP and holds no surrogate.
inline bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) return u == u' ' || (u >= u'\t' && u <= u'\r');
    return CharClass::isWhiteSpace(u);
}

// \s*(.+?)\s*$ from `from`: the lazy group is everything between the
// leading and the trailing whitespace, provided `.` can take all of it; when
// only whitespace follows, it is the last character that `.` can take.
std::optional<std::pair<qsizetype, qsizetype>> tail(QStringView s, qsizetype from)
{
    const qsizetype n = s.size();
    qsizetype g = from;
    while (g < n && isSpace(s[g]))
        ++g;
    if (g < n) {
        qsizetype end = n;
        while (end > g && isSpace(s[end - 1]))
            --end;
        for (qsizetype i = g; i < end; ++i)
            if (RegexClass::isLineTerminator(s[i].unicode())) return std::nullopt;
        return std::pair{g, end};
    }
    for (qsizetype p = n - 1; p >= from; --p)
        if (!RegexClass::isLineTerminator(s[p].unicode())) return std::pair{p, p + 1};
    return std::nullopt;
}

} // namespace

std::optional<Match> matchAssignment(QStringView s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && isSpace(s[i]))
        ++i;
    if (i >= n) return std::nullopt;
    int units = 1;
    const char32_t first = CharClass::codePointAt(s, i, &units);
    if (first != U'_' && !RegexClass::isLetter(first)) return std::nullopt;
    Match m;
    m.nameStart = i;
    i += units;
    while (i < n) {
        const char32_t c = CharClass::codePointAt(s, i, &units);
        if (c != U'_' && !RegexClass::isLetter(c) && !RegexClass::isNumber(c)) break;
        i += units;
    }
    m.nameEnd = i;
    while (i < n && isSpace(s[i]))
        ++i;
    if (i >= n || s[i] != u'=' || (i + 1 < n && s[i + 1] == u'=')) return std::nullopt;
    const auto expr = tail(s, i + 1);
    if (!expr) return std::nullopt;
    m.exprStart = expr->first;
    m.exprEnd = expr->second;
    return m;
}

std::optional<Match> matchLabel(QStringView s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    int count = 0;
    while (i < n && s[i] != u':' && s[i] != u'=' && count <= 40) {
        int units = 1;
        CharClass::codePointAt(s, i, &units);
        i += units;
        ++count;
    }
    if (count < 1 || count > 40 || i >= n || s[i] != u':') return std::nullopt;
    const auto expr = tail(s, i + 1);
    if (!expr) return std::nullopt;
    return Match{0, i, expr->first, expr->second};
}

} // namespace CalcLineForms
