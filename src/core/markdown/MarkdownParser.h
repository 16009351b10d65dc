#pragma once

#include "core/markdown/MarkdownSpan.h"

#include <QList>
#include <QStringView>

#include <optional>

// Finds the ranges of a note's Markdown to style: block constructs line by
// line (fenced code, headings, rules, quotes, list items and task boxes), then
// inline code, links, bold, strikethrough and italics, each later kind kept
// out of the markers that earlier kinds claimed. Pure; builds no tree.
namespace MarkdownParser {

// Every span of the text: lines from the top; within a line the block spans,
// then the spans of every code match, link, bold, strikethrough and italic.
// Lines end at LF, CR, CR LF, U+2028 and U+2029.
QList<MarkdownSpan> spans(QStringView text);
// The same for a part of a note that starts at a line, when the fence
// `openFence` (u'`', u'~', or 0 for none) is open before it: the spans of
// its lines as spans() of the whole note gives them (offsets from the
// part's start). `openFence` becomes the fence open after the part.
QList<MarkdownSpan> spans(QStringView text, char16_t &openFence);
// Only the fence open after such a part.
char16_t fenceAfter(QStringView text, char16_t openFence);

// The two patterns shared with the keyword code, as direct matchers for hot
// paths. Offsets are indexes of `line`; each agrees with its pattern on every
// input:
//   listItem: ^([ \t]*)([-*+]|\d{1,9}[.)])(?:[ \t]+|$)
//   taskBox:  \G\[([ xX])\](?=[ \t]|$)
struct ListItemMatch {
    qsizetype markerStart = 0; // group 1 (the indentation) is [0, markerStart)
    qsizetype markerEnd = 0;   // group 2 is [markerStart, markerEnd)
    qsizetype end = 0;         // after the blanks that follow the marker
};
std::optional<ListItemMatch> matchListItem(QStringView line);

struct TaskBoxMatch {
    qsizetype start = 0; // the "["
    qsizetype end = 0;   // after the "]"
    char16_t box = u' '; // group 1: ' ', 'x' or 'X'
    bool checked() const { return box != u' '; }
};
// The task box that starts exactly at `at`, when the search covers
// [at, line end).
std::optional<TaskBoxMatch> matchTaskBox(QStringView line, qsizetype at);

// A thematic break line, ^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$, which the
// keyword code tests with the same pattern.
bool isHorizontalRule(QStringView line);

} // namespace MarkdownParser
