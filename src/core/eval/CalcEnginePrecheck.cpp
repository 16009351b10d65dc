// Cheap refusal of expressions that the lexer or the parser would refuse,
// so that prose lines cost a scan instead of a lexer run and a parser
// failure. Every rule claims failure only when it is certain; tests run the
// evaluation with and without it and compare.
#include "core/eval/CalcEngineDetail.h"

#include "core/calc/CalcParser.h"
#include "core/calc/CalcParserWords.h"
#include "core/calc/CalcUnit.h"
#include "core/calc/CalcWords.h"
#include "core/text/CharClass.h"

#include <unicode/uchar.h>

namespace CalcEngine::Detail {

namespace {

// A character that a grapheme cluster could glue to the next one: then the
// next character does not start a cluster of its own.
bool isPrepend(char32_t c)
{
    return c >= 0x80 &&
           u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A character that no token rule reads and that starts its own cluster:
// the lexer refuses the line when it reaches it.
bool refusedCharacter(QStringView t, qsizetype i)
{
    const QChar c = t[i];
    const bool prependBefore = i > 0 && isPrepend(CharClass::codePointBefore(t, i));
    if (prependBefore) return false;
    switch (c.unicode()) {
    case u'!':
    case u'"':
    case u'&':
    case u'<':
    case u'=':
    case u'?':
    case u'@':
    case u'[':
    case u'\\':
    case u']':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
        return true;
    case u'>':
        return i == 0 || t[i - 1] != u'-'; // "->" is a symbol
    case u'.':
    case u':':
        // Read only inside numbers, dates and clock times, right after a digit.
        return i == 0 || !isAsciiDigit(t[i - 1]);
    case u'\'':
    case u'\u2019':
        // Read only inside a word, right before a letter.
        return i + 1 >= t.size() || !QChar::isLetter(CharClass::codePointAt(t, i + 1));
    default:
        return false;
    }
}

bool isWordLetter(char32_t c)
{
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return QChar::isLetter(c) && !isPrepend(c);
}

bool isMark(char32_t c)
{
    return c >= 0x300 && QChar::isMark(c) && !isPrepend(c);
}

// The end of a word made of letters, combining marks after letters and
// apostrophes between letters, starting at i with a letter; i when there is
// none.
qsizetype wordEnd(QStringView t, qsizetype i)
{
    const qsizetype start = i;
    int units = 1;
    if (i >= t.size() || !isWordLetter(CharClass::codePointAt(t, i, &units))) return start;
    i += units;
    while (i < t.size()) {
        const char32_t c = CharClass::codePointAt(t, i, &units);
        if (isWordLetter(c) || isMark(c)) {
            i += units;
        } else if ((c == U'\'' || c == U'\u2019') && i + 1 < t.size() &&
                   isWordLetter(CharClass::codePointAt(t, i + 1))) {
            i += 1;
        } else {
            break;
        }
    }
    return i;
}

QString lowered(QStringView word)
{
    QString w = word.toString();
    w.replace(QChar(0x2019), QLatin1Char('\''));
    return CalcWords::lowered(w);
}

// Whether a word that ends at i ends there for the lexer too.
bool endsWord(QStringView t, qsizetype i)
{
    if (i >= t.size()) return true;
    const QChar next = t[i];
    return next.unicode() < 0x80 && !next.isLetterOrNumber() && next != u'_' && next != u'\'';
}

// The expression opens with a word that nothing can read: no variable, no
// word of the parser that starts an expression or reads ahead, no constant,
// line reference or unit. The parser fails on it.
bool unknownFirstWord(QStringView t, const Variables &variables)
{
    const qsizetype end = wordEnd(t, 0);
    if (end == 0 || !endsWord(t, end)) return false;
    const QStringView typed = t.sliced(0, end);
    const QString word = lowered(typed);
    if (variables.contains(word)) return false;
    using namespace CalcParserWords;
    if (const Info *info = find(word);
        info &&
        (info->flags & (FunctionName | Sum | Average | RelativeDay | Now | Until | Since | Opener)))
        return false;
    if (word == u"pi" || word == u"\u03c0" || word == u"e" || word.startsWith(u"line") ||
        word.startsWith(u"ligne"))
        return false;
    QString asTyped = typed.toString();
    asTyped.replace(QChar(0x2019), QLatin1Char('\''));
    return !CalcUnit::named(asTyped);
}

// Two words open the expression, and nothing in the grammar can read the
// second after the first: the first is no word that reads ahead (until,
// since, a range opener) and the second continues no expression (an
// operator word, a conversion, a range, until or since word). The first
// word is then all the parser reads, or it fails.
bool twoUnrelatedWords(QStringView t)
{
    const qsizetype end1 = wordEnd(t, 0);
    if (end1 == 0 || end1 >= t.size() || (t[end1] != u' ' && t[end1] != u'\t')) return false;
    qsizetype start2 = end1;
    while (start2 < t.size() && (t[start2] == u' ' || t[start2] == u'\t'))
        ++start2;
    const qsizetype end2 = wordEnd(t, start2);
    if (end2 == start2) return false;
    if (!endsWord(t, end2)) return false;
    using namespace CalcParserWords;
    const QString first = lowered(t.sliced(0, end1));
    if (const Info *info = find(first); info && (info->flags & (Until | Since | Opener)))
        return false;
    const QString second = lowered(t.sliced(start2, end2 - start2));
    if (second == u"x" || second == u"mod") return false;
    if (const Info *info = find(second);
        info && (info->flags & (Conversion | Range | Until | Since)))
        return false;
    return true;
}

} // namespace

bool certainlyFails(QStringView t, const Variables &variables)
{
    // Parentheses open at once, as a lower bound of the "(" tokens open at
    // once: a "(" counts only between ASCII characters, where it is a cluster
    // (a token) of its own; every ")" counts as a closer.
    qsizetype open = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if ((c >= u'!' && c <= u'@') || (c >= u'[' && c <= u'`') || c >= u'{') {
            if (refusedCharacter(t, i)) return true;
            if (c == u'(' && (i == 0 || t[i - 1].unicode() < 0x80) &&
                (i + 1 == t.size() || t[i + 1].unicode() < 0x80)) {
                // Each open "(" holds a level of the parser's nesting and what
                // it encloses one more: it fails at this depth, but only after
                // unwinding every level, which costs far more than this scan.
                if (++open >= CalcParser::maxDepth) return true;
            } else if (c == u')') {
                --open;
            }
        }
    }
    return unknownFirstWord(t, variables) || twoUnrelatedWords(t);
}

} // namespace CalcEngine::Detail
