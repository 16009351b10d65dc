/*
 * Produces Markdown style spans by running the patterns directly. spans cuts the text into lines,
 * follows fenced code blocks itself, and hands every other line with its offset to
 * Reference::parseLine. parseLine tries heading, rule, quote and list item in that order and then
 * styles the inline part. Inline styling runs code spans, links, bold, strikethrough and the two
 * italics in that order. Each pass records the ranges it took in m_claimed, and later passes skip
 * matches whose markers touch a claimed range. Spans are appended to the caller's list in the
 * order they are found.
 */
#include "reference/MarkdownPatterns.h"

#include "core/text/CharClass.h"

#include <vector>

namespace MarkdownPatterns {

const IcuRegex &heading()
{
    static const IcuRegex re(u"^(#{1,6})(?:[ \\t]+|$)");
    return re;
}

const IcuRegex &horizontalRule()
{
    static const IcuRegex re(u"^ {0,3}([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$");
    return re;
}

const IcuRegex &quote()
{
    static const IcuRegex re(u"^ {0,3}>[ \\t]?");
    return re;
}

const IcuRegex &listItem()
{
    static const IcuRegex re(u"^([ \\t]*)([-*+]|\\d{1,9}[.)])(?:[ \\t]+|$)");
    return re;
}

const IcuRegex &taskBox()
{
    // \G anchors the box at the start of the matcher's region, so it is found only right after the
    // list marker.
    static const IcuRegex re(u"\\G\\[([ xX])\\](?=[ \\t]|$)");
    return re;
}

const IcuRegex &code()
{
    // The backreference makes a run of backticks close only on a run of the same length, so
    // "``a`b``" is one span.
    static const IcuRegex re(u"(`+)(?!`)(.+?)(?<!`)\\1(?!`)");
    return re;
}

const IcuRegex &link()
{
    static const IcuRegex re(u"\\[([^\\]\\n]+)\\]\\(([^)\\s]+)(?:[ \\t]+\"[^\"\\n]*\")?\\)");
    return re;
}

const IcuRegex &bold()
{
    static const IcuRegex re(u"(\\*\\*|__)(?=\\S)(.+?)(?<=\\S)\\1");
    return re;
}

const IcuRegex &strike()
{
    static const IcuRegex re(u"~~(?=\\S)(.+?)(?<=\\S)~~");
    return re;
}

const IcuRegex &italicStar()
{
    static const IcuRegex re(u"(?<![\\\\\\w])\\*(?=\\S)(.+?)(?<=\\S)\\*(?!\\w)");
    return re;
}

const IcuRegex &italicUnderscore()
{
    static const IcuRegex re(u"(?<![\\\\\\w])_(?=\\S)(.+?)(?<=\\S)_(?!\\w)");
    return re;
}

namespace {

struct Range {
    qsizetype start, end;
};

class Reference {
public:
    // Spans go straight into the caller's list, which must outlive the Reference.
    explicit Reference(QList<MarkdownSpan> &out) : m_out(out) {}

    void parseLine(QStringView line, qsizetype offset)
    {
        // offset is where the line starts in the whole text; add shifts every span by it.
        m_offset = offset;
        if (auto m = IcuRegex::Matcher(heading(), line).lookingAt()) {
            // The level is the number of hashes, and the syntax span covers them with the blanks
            // after them: "## Title" gives level 2 and syntax 0..3.
            add(MarkdownStyle::heading(int(m->length(1))), 0, line.size());
            add(MarkdownStyle::Kind::syntax, 0, m->end());
            parseInline(line, m->end());
            return;
        }
        // The rule is tried before the list item, so "* * *" or "- - -" becomes a rule rather than
        // a list item.
        if (IcuRegex::Matcher(horizontalRule(), line).lookingAt()) {
            add(MarkdownStyle::Kind::horizontalRule, 0, line.size());
            add(MarkdownStyle::Kind::syntax, 0, line.size());
            return;
        }
        if (auto m = IcuRegex::Matcher(quote(), line).lookingAt()) {
            add(MarkdownStyle::Kind::quote, 0, line.size());
            add(MarkdownStyle::Kind::syntax, 0, m->end());
            parseInline(line, m->end());
            return;
        }
        if (auto m = IcuRegex::Matcher(listItem(), line).lookingAt()) {
            add(MarkdownStyle::Kind::listMarker, m->start(2), m->end(2));
            qsizetype from = m->end();
            IcuRegex::Matcher box(taskBox(), line, from, line.size() - from);
            if (auto b = box.findNext()) {
                const bool checked = line[b->start(1)] != u' ';
                add(MarkdownStyle::task(checked), b->start(), b->end());
                // The completed-task span covers the text after a checked box and is left out when
                // nothing follows the box.
                if (checked && b->end() < line.size())
                    add(MarkdownStyle::Kind::completedTask, b->end(), line.size());
                from = b->end();
            }
            parseInline(line, from);
            return;
        }
        parseInline(line, 0);
    }

private:
    void add(MarkdownStyle style, qsizetype start, qsizetype end)
    {
        // Empty or reversed ranges add nothing, so callers need no length checks.
        if (end > start) m_out.append(MarkdownSpan(style, {m_offset + start, end - start}));
    }

    bool touches(Range r) const
    {
        // Half-open overlap: ranges that only meet at an edge don't touch.
        for (const Range &c : m_claimed)
            if (r.start < c.end && c.start < r.end) return true;
        return false;
    }

    std::vector<IcuRegex::Match> all(const IcuRegex &re, QStringView line, qsizetype from)
    {
        std::vector<IcuRegex::Match> matches;
        IcuRegex::Matcher m(re, line, from, line.size() - from);
        while (auto match = m.findNext())
            matches.push_back(*match);
        return matches;
    }

    void parseInline(QStringView line, qsizetype from)
    {
        if (from >= line.size()) return;
        // Claims hold for one line only.
        m_claimed.clear();
        // Code spans run first and claim their whole extent, so markers and links inside backticks
        // are ignored.
        for (const auto &m : all(code(), line, from)) {
            // Both delimiter runs are syntax and each is one run long: for "``a`b``" the syntax
            // spans are the first two and the last two units.
            const qsizetype run = m.length(1);
            add(MarkdownStyle::Kind::inlineCode, m.start(), m.end());
            add(MarkdownStyle::Kind::syntax, m.start(), m.start() + run);
            add(MarkdownStyle::Kind::syntax, m.end() - run, m.end());
            m_claimed.push_back({m.start(), m.end()});
        }
        for (const auto &m : all(link(), line, from)) {
            if (touches({m.start(), m.end()})) continue;
            add(MarkdownStyle::Kind::syntax, m.start(), m.start() + 1);
            add(MarkdownStyle::Kind::linkText, m.start(1), m.end(1));
            add(MarkdownStyle::Kind::syntax, m.end(1), m.end());
            add(MarkdownStyle::Kind::linkUrl, m.start(2), m.end(2));
            // Only the part from "](" to ")" is claimed, so the link text can still carry
            // emphasis, as in "[**a**](u)".
            m_claimed.push_back({m.end(1), m.end()});
        }
        // Bold runs before the italics and its markers are masked once claimed, so "**x**" is bold
        // and is not read as italic stars.
        delimited(bold(), 2, 2, MarkdownStyle::Kind::bold, line, from);
        delimited(strike(), 2, 1, MarkdownStyle::Kind::strikethrough, line, from);
        delimited(italicStar(), 1, 1, MarkdownStyle::Kind::italic, line, from);
        delimited(italicUnderscore(), 1, 1, MarkdownStyle::Kind::italic, line, from);
    }

    // A claimed marker character can neither open nor close: the patterns
    // run on a copy where each is replaced by a character of the same
    // classes for them (\w or not, \S) that no pattern matches.
    QString unclaimedMarkers(QStringView line) const
    {
        // Each replacement is one code unit, so offsets in the copy are offsets in the line.
        QString copy = line.toString();
        for (const Range &c : m_claimed) {
            for (qsizetype i = c.start; i < c.end; ++i) {
                if (copy[i] == u'_')
                    copy[i] = u'\u203F'; // a connector punctuation, like "_"
                else if (copy[i] == u'*' || copy[i] == u'~')
                    copy[i] = u'#';
            }
        }
        return copy;
    }

    void delimited(const IcuRegex &re, qsizetype marker, int innerGroup, MarkdownStyle::Kind kind,
                   QStringView line, qsizetype from)
    {
        const QString masked = unclaimedMarkers(line);
        for (const auto &m : all(re, masked, from)) {
            // Each marker range is marker units long at its end of the match. A match is dropped
            // when either marker overlaps a claim, while its content may overlap freely, so italic
            // inside bold still works.
            const Range open{m.start(), m.start() + marker};
            const Range close{m.end() - marker, m.end()};
            if (touches(open) || touches(close)) continue;
            // innerGroup names the capture that holds the content: 2 for bold, whose group 1 is
            // the delimiter, and 1 for the others.
            add(kind, m.start(innerGroup), m.end(innerGroup));
            add(MarkdownStyle::Kind::syntax, open.start, open.end);
            add(MarkdownStyle::Kind::syntax, close.start, close.end);
            m_claimed.push_back(open);
            m_claimed.push_back(close);
        }
    }

    QList<MarkdownSpan> &m_out;
    qsizetype m_offset = 0;
    std::vector<Range> m_claimed;
};

bool isMarkdownBreak(char16_t c)
{
    // Line breaks are LF, CR, and the Unicode line and paragraph separators.
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

} // namespace

QList<MarkdownSpan> spans(QStringView text)
{
    QList<MarkdownSpan> out;
    Reference reference(out);
    char16_t openFence = 0;
    const qsizetype n = text.size();
    qsizetype start = 0;
    // The do-while lets an empty text go through one empty line, while a break at the end of the
    // text starts no extra empty line.
    do {
        qsizetype contentEnd = start;
        while (contentEnd < n && !isMarkdownBreak(text[contentEnd].unicode()))
            ++contentEnd;
        qsizetype next = contentEnd;
        if (next < n)
            next += (text[next] == u'\r' && next + 1 < n && text[next + 1] == u'\n') ? 2 : 1;
        const QStringView line = text.sliced(start, contentEnd - start);
        const TextRange range{start, contentEnd - start};

        // Only spaces, not tabs, may come before a fence.
        qsizetype spaces = 0;
        while (spaces < line.size() && line[spaces] == u' ')
            ++spaces;
        const QStringView trimmed = line.sliced(spaces);
        const char16_t marker = trimmed.startsWith(u"```")   ? u'`'
                                : trimmed.startsWith(u"~~~") ? u'~'
                                                             : char16_t(0);
        if (openFence == 0) {
            // The opening fence line is both code block and syntax, and nothing after its marker
            // is parsed.
            if (marker != 0) {
                openFence = marker;
                out.append(MarkdownSpan(MarkdownStyle::Kind::codeBlock, range));
                out.append(MarkdownSpan(MarkdownStyle::Kind::syntax, range));
            } else {
                reference.parseLine(line, start);
            }
        } else {
            out.append(MarkdownSpan(MarkdownStyle::Kind::codeBlock, range));
            // Closing needs the same marker character and nothing but that character and
            // whitespace, so "~~~" doesn't close a backtick fence and "```js" closes none. An
            // unclosed fence runs to the end of the text.
            const bool closes = marker == openFence && CharClass::all(trimmed, [&](char32_t c) {
                                    return c == openFence || CharClass::isWhiteSpace(c);
                                });
            if (closes) {
                openFence = 0;
                out.append(MarkdownSpan(MarkdownStyle::Kind::syntax, range));
            }
        }
        start = next;
    } while (start < n);
    return out;
}

} // namespace MarkdownPatterns
