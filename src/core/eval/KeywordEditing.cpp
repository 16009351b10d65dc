#include "core/eval/KeywordEditing.h"

#include "core/eval/FenceTracker.h"
#include "core/eval/KeywordCalculator.h"
#include "core/markdown/MarkdownEditing.h"
#include "core/markdown/MarkdownParser.h"
#include "core/text/CharClass.h"
#include "core/text/TextLines.h"

#include <QStringList>

namespace KeywordEditing {
namespace {

const QString newTask = QStringLiteral("- [ ] ");

QString convertToTask(QStringView line)
{
    if (const auto item = MarkdownParser::matchListItem(line)) {
        if (MarkdownParser::matchTaskBox(line, item->end)) return line.toString();
        // The blanks after the marker give way to the single space of " [ ] ".
        return line.first(item->markerEnd).toString() + QStringLiteral(" [ ] ") +
               line.sliced(item->end).toString();
    }
    qsizetype blanks = 0;
    while (blanks < line.size() && CharClass::isBlank(line[blanks].unicode()))
        ++blanks;
    return line.first(blanks).toString() + newTask + line.sliced(blanks).toString();
}

// Fence lines, fenced lines, blank lines, headings, rules and quote lines
// stay as they are.
void convertToTasks(QStringList &lines)
{
    FenceTracker fences;
    for (QString &line : lines) {
        if (fences.isContent(line) && !KeywordCalculator::isStructural(line, true))
            line = convertToTask(line);
    }
}

// An unindented task line outside a quote. (For a line that does not start
// with a blank, the quote prefix ^[ \t]*(?:>[ \t]?)+ matches exactly when it
// starts with ">".)
bool isTopLevelTask(QStringView line)
{
    if (line.isEmpty() || CharClass::isBlank(line[0].unicode()) || line[0] == u'>') return false;
    return KeywordCalculator::strip(line).task.has_value();
}

// A top-level task line, or an indented line with content, continues a block.
bool belongsToBlock(QStringView line)
{
    if (isTopLevelTask(line)) return true;
    return !line.isEmpty() && CharClass::isBlank(line[0].unicode()) &&
           !CharClass::all(line, CharClass::isBlank);
}

QStringList splitAtLineFeeds(QStringView text)
{
    QStringList lines;
    for (const QStringView piece : text.tokenize(u'\n'))
        lines.append(piece.toString());
    return lines;
}

} // namespace

std::optional<TextEdit> newline(QStringView text, TextRange selection)
{
    if (!selection.isEmpty() || NoteKeyword::detect(text) != NoteKeyword::list) return std::nullopt;
    const TextLines::Line first = TextLines::lineStartingAt(text, 0);
    const qsizetype caret = selection.location;
    if (caret != first.contentEnd) return std::nullopt;

    // The lines below, past the whole line break (a CR LF too).
    QString tail;
    if (first.end < text.size()) {
        QStringList lines = splitAtLineFeeds(text.sliced(first.end));
        convertToTasks(lines);
        tail = u'\n' + lines.join(u'\n');
    }
    const QString head = u'\n' + newTask;
    return TextEdit{{caret, text.size() - caret}, head + tail, TextRange{caret + head.size(), 0}};
}

std::optional<TextEdit> toggleTask(QStringView text, qsizetype location)
{
    const auto edit = MarkdownEditing::toggleTask(text, location);
    if (!edit || NoteKeyword::detect(text) != NoteKeyword::list) return edit;

    // The lines are those of the text with the box flipped. Flipping swaps one
    // character of the clicked line's content, so the line bounds and every
    // other line are those of `text`: only the clicked line is read with the
    // new mark.
    const qsizetype mark = edit->range.location;
    const TextLines::Line j = TextLines::lineAt(text, mark);
    if (j.start == 0) return edit; // the keyword line
    QString clicked = j.content(text).toString();
    clicked[mark - j.start] = edit->replacement.at(0);
    if (!isTopLevelTask(clicked)) return edit;
    const auto contentOf = [&](const TextLines::Line &line) -> QStringView {
        return line.start == j.start ? QStringView(clicked) : line.content(text);
    };

    // Up through the block (never into the keyword line): the first task is
    // the topmost top-level task; indented lines above it stay where they are.
    TextLines::Line first = j;
    for (TextLines::Line line = j;;) {
        const TextLines::Line up = TextLines::lineAt(text, line.start - 1);
        if (up.start == 0 || !belongsToBlock(up.content(text))) break;
        if (isTopLevelTask(up.content(text))) first = up;
        line = up;
    }
    TextLines::Line last = j;
    while (last.end < text.size()) {
        const TextLines::Line down = TextLines::lineStartingAt(text, last.end);
        if (!belongsToBlock(down.content(text))) break;
        last = down;
    }

    // Each top-level task opens a group that takes the indented lines below
    // it. A stable partition: the unchecked groups in order, then the checked
    // ones, in two walks over the block.
    QString joined;
    joined.reserve(last.contentEnd - first.start);
    for (const bool wanted : {false, true}) {
        bool checked = false;
        for (TextLines::Line line = first;; line = TextLines::lineStartingAt(text, line.end)) {
            const QStringView content = contentOf(line);
            if (isTopLevelTask(content)) checked = *KeywordCalculator::strip(content).task;
            if (checked == wanted) {
                joined += content;
                joined += u'\n';
            }
            if (line.start == last.start) break;
        }
    }
    joined.chop(1); // the last separator
    return TextEdit{{first.start, last.contentEnd - first.start}, joined, std::nullopt};
}

std::optional<TextEdit> palette(QStringView text, qsizetype slashAt, NoteKeyword keyword)
{
    if (slashAt < 0 || slashAt >= text.size() || text[slashAt] != u'/') return std::nullopt;

    QStringList lines = splitAtLineFeeds(text);
    qsizetype g = 0;
    qsizetype start = 0;
    for (; g < lines.size(); ++g) {
        if (start + lines[g].size() >= slashAt) break;
        start += lines[g].size() + 1;
    }
    lines[g].remove(slashAt - start, 1);

    qsizetype slashIndex = g;
    if (g != 0 && NoteKeyword::named(lines.first())) {
        lines.removeFirst(); // the old keyword line gives way
        slashIndex = g - 1;
    }
    if (keyword == NoteKeyword::list) {
        convertToTasks(lines);
        if (CharClass::all(lines[slashIndex], CharClass::isBlank)) lines[slashIndex] += newTask;
    }

    const QString header = QString(keyword.rawValue()) + u'\n';
    qsizetype caret = header.size();
    for (qsizetype i = 0; i < slashIndex; ++i)
        caret += lines[i].size() + 1;
    caret += lines[slashIndex].size();
    return TextEdit{{0, text.size()}, header + lines.join(u'\n'), TextRange{caret, 0}};
}

} // namespace KeywordEditing
