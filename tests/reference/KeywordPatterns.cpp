/*
 * Holds the keyword line classification's patterns as lazily compiled statics and runs the
 * classification on them. isStructural picks out lines that carry no value. strip finds where a
 * line's content starts after its quote, list and task markers. value reads the last number of
 * that content.
 */
#include "reference/KeywordPatterns.h"

#include "core/text/CharClass.h"
#include "reference/MarkdownPatterns.h"

#include <QString>

#include <charconv>
#include <clocale>
#include <cstdlib>

namespace KeywordPatterns {

const IcuRegex &heading()
{
    static const IcuRegex re(u"^ {0,3}#{1,6}(?:[ \\t]|$)");
    return re;
}

const IcuRegex &rule()
{
    static const IcuRegex re(u"^ {0,3}([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$");
    return re;
}

const IcuRegex &quote()
{
    static const IcuRegex re(u"^[ \\t]*(?:>[ \\t]?)+");
    return re;
}

const IcuRegex &number()
{
    // An optional sign (hyphen, plus or U+2212), then either digits grouped by three with a space,
    // no-break space or narrow no-break space, or a plain run of digits, then an optional decimal
    // part after a dot or comma. The lookbehind stops a match from starting inside a word or right
    // after a dot or comma.
    static const IcuRegex re(u"(?<![\\w.,])([-+\\x{2212}]?)(\\d{1,3}(?:[ "
                             u"\\x{00A0}\\x{202F}]\\d{3})+|\\d+)(?:[.,](\\d+))?");
    return re;
}

const IcuRegex &colorFunction()
{
    static const IcuRegex re(u"(?i)^(?:rgba?|hsl)\\s*\\(");
    return re;
}

const IcuRegex &dateLike()
{
    // The backreference requires one separator throughout, so "1.2.3" is refused while "1.2" and
    // "1-2/3" are not.
    static const IcuRegex re(u"^\\d+([-/.])\\d+(?:\\1\\d+)+$");
    return re;
}

bool isStructural(QStringView line, bool includingQuotes)
{
    // A blank line, a heading or a rule is structural; a quoted line counts only when
    // includingQuotes is set.
    if (CharClass::all(line, CharClass::isBlank)) return true;
    if (heading().contains(line) || rule().contains(line)) return true;
    return includingQuotes && quote().contains(line);
}

Stripped strip(QStringView line)
{
    qsizetype start = 0;
    // The quote prefix is removed first, so a list item or task box inside a quote is still found;
    // the returned offset is in the whole line.
    if (auto q = IcuRegex::Matcher(quote(), line).lookingAt()) start = q->end();
    const QStringView rest = line.sliced(start);
    IcuRegex::Matcher item(MarkdownPatterns::listItem(), rest);
    if (auto m = item.lookingAt()) {
        IcuRegex::Matcher box(MarkdownPatterns::taskBox(), rest, m->end(), rest.size() - m->end());
        // For "> - [x] done" the quote ends at 2, the item marker ends at 2 in the rest and the
        // box ends at 5 there, so content starts at 7 and task is true. A space in the box gives
        // false, and no box gives nullopt.
        if (auto b = box.findNext()) return {start + b->end(), rest[b->start(1)] != u' '};
        return {start + m->end(), std::nullopt};
    }
    return {start, std::nullopt};
}

std::optional<double> value(QStringView content, bool isColorLiteral)
{
    const QStringView trimmed = CharClass::trimmedHorizontal(content);
    if (isColorLiteral || colorFunction().contains(trimmed) || dateLike().contains(trimmed))
        return std::nullopt;
    std::optional<IcuRegex::Match> last;
    // The last match wins, so "3 items at 4" yields 4.
    number().forEachMatch(content, [&](const IcuRegex::Match &m) { last = m; });
    if (!last) return std::nullopt;
    QByteArray digits;
    // Only the integer part's digits are kept, dropping group separators, and the decimal part
    // follows a dot, so "1 234,50" becomes "1234.50".
    for (QChar c : last->captured(content, 2))
        if (c >= u'0' && c <= u'9') digits += char(c.unicode());
    if (last->hasGroup(3)) {
        digits += '.';
        digits += last->captured(content, 3).toString().toUtf8();
    }
    // Read with the C locale whatever the process locale says.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char *end = nullptr;
    const double v = strtod_l(digits.constData(), &end, c);
    // The conversion must consume the whole buffer.
    if (digits.isEmpty() || end != digits.constData() + digits.size()) return std::nullopt;
    const QStringView sign = last->captured(content, 1);
    // Only a hyphen or U+2212 negates; a plus sign leaves the value positive.
    return (sign == u"-" || sign == QStringView(u"\u2212")) ? -v : v;
}

} // namespace KeywordPatterns
