/*
 * Computes the edits for list and quote lines from the text and the selection alone. Each command
 * finds the line concerned through TextLines and matches a regex at its start. It then builds a
 * TextEdit holding the range to replace, the replacement and the selection afterwards. newline and
 * indent first pass the selection through selectionLine, which clamps it and refuses selections
 * that span lines or split surrogate pairs. Nothing is kept between calls except the compiled
 * regexes, each built once on first use.
 */
#include "core/markdown/MarkdownEditing.h"

#include "core/text/CharClass.h"
#include "core/text/IcuRegex.h"
#include "core/text/TextLines.h"

#include <charconv>

namespace MarkdownEditing {
namespace {

// Group 1: indentation; group 2: marker; group 3 (optional): a task box with
// the blanks after it.
const IcuRegex &listPrefix()
{
    // A marker must be followed by blanks or the line's end, so "-x" is not an item. Ordered
    // markers are one to nine digits and "." or ")". For "12) [x] done", group 3 is "[x] ".
    static const IcuRegex re(
        uR"re(^([ \t]*)([-*+]|\d{1,9}[.)])(?:[ \t]+|$)(\[[ xX]\](?:[ \t]+|$))?)re");
    return re;
}

// Group 1: indentation. Any run of blanks may precede the ">".
const IcuRegex &quotePrefix()
{
    static const IcuRegex re(uR"re(^([ \t]*)>[ \t]?)re");
    return re;
}

// Group 1: the number; group 2: the delimiter.
const IcuRegex &ordered()
{
    static const IcuRegex re(uR"re(^(\d{1,9})([.)])$)re");
    return re;
}

// True when pos falls between the two halves of a surrogate pair.
bool splitsSurrogatePair(QStringView text, qsizetype pos)
{
    return pos > 0 && pos < text.size() && text[pos].isLowSurrogate() &&
           text[pos - 1].isHighSurrogate();
}

std::optional<IcuRegex::Match> matchAtLineStart(const IcuRegex &re, QStringView text,
                                                const TextLines::Line &line)
{
    IcuRegex::Matcher matcher(re, text, line.start, line.contentLength());
    return matcher.lookingAt();
}

// The line that holds the selection's location, provided the selection stays
// within that line's contents. A selection whose bounds cut a surrogate pair
// is refused: no edit could then keep the text whole.
std::optional<TextLines::Line> selectionLine(QStringView text, TextRange &selection)
{
    // Negative bounds are refused. A location past the end is pulled back to the end, so location
    // 12 in a 10-unit text becomes 10; a length that then reaches past the end is refused.
    if (selection.location < 0 || selection.length < 0) return std::nullopt;
    selection.location = std::min(selection.location, text.size());
    if (selection.length > text.size() - selection.location) return std::nullopt;
    if (splitsSurrogatePair(text, selection.location) || splitsSurrogatePair(text, selection.end()))
        return std::nullopt;
    const TextLines::Line line = TextLines::lineAt(text, selection.location);
    if (selection.end() > line.contentEnd) return std::nullopt;
    return line;
}

// Gives the successor of an ordered marker: "9." gives "10." and "3)" gives "4)". A bullet is
// returned unchanged.
QString nextMarker(QStringView marker)
{
    const auto match = ordered().firstMatch(marker);
    if (!match) return marker.toString();
    const QStringView digits = match->captured(marker, 1);
    QByteArray ascii;
    for (QChar c : digits) {
        // In ICU, \d also matches digits of other scripts. Only ASCII digits are counted up; any
        // other digit leaves the marker as it was.
        if (c.unicode() < u'0' || c.unicode() > u'9') return marker.toString();
        ascii.append(char(c.unicode()));
    }
    qint64 number = 0;
    // Nine digits at most fit easily in qint64, so "999999999." gives "1000000000." with no
    // overflow.
    std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), number);
    return QString::number(number + 1) + match->captured(marker, 2).toString();
}

} // namespace

std::optional<TextEdit> newline(QStringView text, TextRange selection)
{
    const auto line = selectionLine(text, selection);
    if (!line) return std::nullopt;

    QString prefix;
    qsizetype prefixEnd = 0;
    if (const auto item = matchAtLineStart(listPrefix(), text, *line)) {
        // The new line repeats the indentation, the next marker and one space. A task item adds an
        // unticked box whatever its own state, so "  - [x] a" continues with "  - [ ] ".
        prefix = item->captured(text, 1).toString() + nextMarker(item->captured(text, 2)) + u' ';
        if (item->hasGroup(3)) prefix += u"[ ] ";
        prefixEnd = item->end();
    } else if (const auto quote = matchAtLineStart(quotePrefix(), text, *line)) {
        prefix = quote->captured(text, 1).toString() + QStringLiteral("> ");
        prefixEnd = quote->end();
    } else {
        return std::nullopt;
    }

    const qsizetype caret = selection.location;
    // A caret inside the indentation or the marker leaves Return to the editor's default
    // behaviour.
    if (caret < prefixEnd) return std::nullopt;

    const QStringView rest = text.sliced(prefixEnd, line->contentEnd - prefixEnd);
    // rest holds what follows the prefix. Blanks only, with an empty selection at the line's end,
    // means an empty item.
    if (CharClass::isAllWhiteSpace(rest) && selection.isEmpty() && caret == line->contentEnd) {
        // An empty item ends the list: the line is cleared, no break added.
        return TextEdit{{line->start, line->contentLength()}, QString(), TextRange{line->start, 0}};
    }

    QString replacement = u'\n' + prefix;
    // The caret lands after the inserted break and prefix: a caret at 10 with the prefix "- "
    // gives 10 + 3 = 13.
    const qsizetype after = caret + replacement.size();
    return TextEdit{selection, std::move(replacement), TextRange{after, 0}};
}

std::optional<TextEdit> indent(QStringView text, TextRange selection, bool outdent)
{
    const auto line = selectionLine(text, selection);
    // Only list items are indented; on any other line Tab keeps its default behaviour.
    if (!line || !matchAtLineStart(listPrefix(), text, *line)) return std::nullopt;

    TextEdit edit;
    qsizetype inserted = 0;
    qsizetype removed = 0;
    if (!outdent) {
        edit.range = {line->start, 0};
        edit.replacement = QStringLiteral("\t");
        inserted = 1;
    } else if (text[line->start] == u'\t') {
        edit.range = {line->start, 1};
        removed = 1;
    } else {
        qsizetype spaces = 0;
        while (line->start + spaces < line->contentEnd && text[line->start + spaces] == u' ')
            ++spaces;
        if (spaces == 0) return std::nullopt;
        removed = std::min<qsizetype>(spaces, 4);
        edit.range = {line->start, removed};
    }

    // Both ends move with the text; an end inside the removed indentation
    // lands on the line's start.
    const auto shifted = [&](qsizetype pos) {
        // For example, removing four spaces moves a caret at start+6 to start+2, and a caret at
        // start+2 to start.
        return std::max(line->start, pos + inserted - removed);
    };
    const qsizetype start = shifted(selection.location);
    edit.selection = TextRange{start, shifted(selection.end()) - start};
    return edit;
}

std::optional<TextEdit> toggleTask(QStringView text, qsizetype location)
{
    // location may equal text.size(), for a click at the very end of the text.
    if (location < 0 || location > text.size()) return std::nullopt;
    const TextLines::Line line = TextLines::lineAt(text, location);
    const auto item = matchAtLineStart(listPrefix(), text, line);
    if (!item || !item->hasGroup(3)) return std::nullopt;
    const qsizetype box = item->start(3);
    // The click counts from the "[" to just after the "]": for a box at 5, that is locations 5 to
    // 8.
    if (location < box || location > box + 3) return std::nullopt;
    // A space becomes "x", and "x" or "X" becomes a space. Only the mark is replaced, and the edit
    // carries no selection.
    const QString mark = text[box + 1] == u' ' ? QStringLiteral("x") : QStringLiteral(" ");
    return TextEdit{{box + 1, 1}, mark, std::nullopt};
}

} // namespace MarkdownEditing
